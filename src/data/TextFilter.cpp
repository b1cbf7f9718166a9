#include "TextFilter.h"

#include "ItemSearch.h"

#include <QChar>
#include <QList>

#include <algorithm>

char32_t foldForSearch(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    // The shift must come before the case folding: U+FF21 becomes U+0041, which then folds to 'a'.
    if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII
        c -= 0xFEE0;
    else if (c == 0x3000)
        c = ' ';
    return QChar::toCaseFolded(c);
}

namespace {

// Decodes one code point of well-formed or damaged UTF-8; a byte that starts no sequence
// counts as one replacement character.
char32_t next(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || end - p < more)
        return 0xFFFD;
    // The mask keeps the lead byte's payload: 0xE3 has two bytes to follow, so 0x0F leaves 3.
    char32_t c = b & (0x3F >> more);
    for (; more > 0; --more) {
        // The offending byte is not consumed, so the next call decodes it afresh.
        if ((*p & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

} // namespace

TextFilter::TextFilter(const QString& typed) {
    const QString trimmed = typed.trimmed();
    for (char32_t c : trimmed.toUcs4()) {
        m_needle.push_back(foldForSearch(c));
        m_hasLetter = m_hasLetter || (m_needle.back() >= 'a' && m_needle.back() <= 'z');
    }
}

bool TextFilter::initialsIn(QByteArrayView utf8) const {
    if (!m_hasLetter || utf8.isEmpty())
        return false;
    const QByteArray name = utf8.toByteArray();
    if (const auto seen = m_initialsSeen.constFind(name); seen != m_initialsSeen.cend())
        return *seen;
    std::vector<char32_t> folded;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end)
        folded.push_back(foldForSearch(next(p, end)));
    // Each typed character is the name's own, or a letter one of its readings begins with.
    const auto standsAt = [&](size_t at) {
        for (size_t i = 0; i < m_needle.size(); ++i) {
            const char32_t t = m_needle[i], n = folded[at + i];
            if (t != n && (t < 'a' || t > 'z' || !(ItemSearch::initials(n) & (1u << (t - 'a')))))
                return false;
        }
        return true;
    };
    bool found = false;
    for (size_t at = 0; !found && at + m_needle.size() <= folded.size(); ++at)
        found = standsAt(at);
    // A journal of distinct remarks as names would grow it without end.
    if (m_initialsSeen.size() < 100000)
        m_initialsSeen.insert(name, found);
    return found;
}

bool TextFilter::foundIn(QByteArrayView utf8) const {
    if (m_needle.empty())
        return true;
    // Texts are short (an item name, a remark): folded into a small buffer, then searched.
    constexpr size_t kOnStack = 256;
    char32_t stack[kOnStack];
    std::vector<char32_t> heap;
    char32_t* folded = stack;
    // Every code point takes at least one byte, so the byte count bounds what the loop writes.
    if (size_t(utf8.size()) > kOnStack) {
        heap.resize(size_t(utf8.size()));
        folded = heap.data();
    }
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end)
        folded[n++] = foldForSearch(next(p, end));
    if (n < m_needle.size())
        return false;
    return std::search(folded, folded + n, m_needle.begin(), m_needle.end()) != folded + n;
}

bool TextFilter::narrows(const TextFilter& other) const {
    return other.m_needle.empty() ||
           std::search(m_needle.begin(), m_needle.end(), other.m_needle.begin(),
                       other.m_needle.end()) != m_needle.end();
}
