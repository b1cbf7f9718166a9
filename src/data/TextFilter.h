#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// What the query window's search box asks for: entries whose item name or remark contains
// the typed text, whatever the case and width ("ＡＢ" finds "ab", "ab" finds "AB"). Blanks
// at the ends do not count; an empty text matches every entry.
class TextFilter {
public:
    TextFilter() = default;
    explicit TextFilter(const QString& typed);

    bool isEmpty() const { return m_needle.empty(); }
    // Whether the UTF-8 text contains the typed text.
    bool foundIn(QByteArrayView utf8) const;
    // Whether everything this filter finds, `other` finds as well (this one's text holds
    // the other's): what it finds can be picked from what the other found.
    bool narrows(const TextFilter& other) const;

private:
    std::vector<char32_t> m_needle; // folded
};

// The character as search compares it: full-width forms as their half-width ones, the
// ideographic space as a space, then case-folded.
char32_t foldForSearch(char32_t c);
