#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <vector>

// What the query window's search box asks for: entries whose item name or remark contains
// the typed text, whatever the case and width ("ＡＢ" finds "ab", "ab" finds "AB"), and, as
// the item box finds names, item names whose characters' readings begin with the typed
// letters ("mf" finds 面粉). Blanks at the ends do not count; an empty text matches every
// entry.
class TextFilter {
public:
    TextFilter() = default;
    explicit TextFilter(const QString& typed);

    bool isEmpty() const { return m_needle.empty(); }
    // Whether the UTF-8 text contains the typed text.
    bool foundIn(QByteArrayView utf8) const;
    // Whether the UTF-8 item name holds the typed text with letters standing for the
    // initials of its characters' readings; false for a text without a letter. A name's
    // verdict is kept, since a journal names the same items again and again.
    bool initialsIn(QByteArrayView utf8) const;
    // Whether everything this filter finds, `other` finds as well (this one's text holds
    // the other's): what it finds can be picked from what the other found.
    bool narrows(const TextFilter& other) const;

private:
    std::vector<char32_t> m_needle; // folded
    bool m_hasLetter = false;
    mutable QHash<QByteArray, bool> m_initialsSeen;
};

// The character as search compares it: full-width forms as their half-width ones, the
// ideographic space as a space, then case-folded.
char32_t foldForSearch(char32_t c);
