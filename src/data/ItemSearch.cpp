/*
 * Ranks item names against typed text. match() folds both sides and puts each name into the first
 * group whose test it passes: prefix, substring, then the readings' initials at the start or
 * further on. The initials come from a sorted table that initials() searches, one bit per letter.
 * Names are returned as they were given, not folded.
 */
#include "ItemSearch.h"

#include "PinyinTable.h"

#include <algorithm>
#include <array>

namespace {

QString folded(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded().trimmed();
}

// Whether the typed code points `typed` stand at `at` of `name`: each one the same
// character, or a letter that one of the character's readings begins with.
bool initialsAt(const QList<uint>& name, qsizetype at, const QList<uint>& typed) {
    if (at + typed.size() > name.size())
        return false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const uint t = typed[i];
        const uint n = name[at + i];
        if (t == n)
            continue;
        // The range test must come before the shift, which it keeps within 0 to 25.
        if (t < 'a' || t > 'z' || (ItemSearch::initials(n) & (1u << (t - 'a'))) == 0)
            return false;
    }
    return true;
}

} // namespace

namespace ItemSearch {

quint32 initials(char32_t c) {
    const std::uint32_t* end = pinyin::kChars + pinyin::kCharCount;
    // Each word holds a code point in its high bits and an index into kMasks in the low
    // kIndexBits, so the search compares the shifted word and needs kChars in ascending order.
    const std::uint32_t* at = std::lower_bound(
        pinyin::kChars, end, static_cast<std::uint32_t>(c),
        [](std::uint32_t word, std::uint32_t code) { return (word >> pinyin::kIndexBits) < code; });
    // The search may stop at the next larger code point, which is no match.
    if (at == end || (*at >> pinyin::kIndexBits) != c)
        return 0;
    return pinyin::kMasks[*at & ((1u << pinyin::kIndexBits) - 1)];
}

QStringList match(const QStringList& names, const QString& typed) {
    const QString want = folded(typed);
    if (want.isEmpty())
        return names;
    const QList<uint> wantCodes = want.toUcs4();
    enum Group { Prefix, Substring, InitialsFirst, InitialsLater, Groups };
    std::array<QStringList, Groups> found;
    for (const QString& name : names) {
        const QString have = folded(name);
        if (have.startsWith(want)) {
            found[Prefix].append(name);
        } else if (have.contains(want)) {
            found[Substring].append(name);
        } else {
            // Whole code points, since a character beyond U+FFFF takes two QChars and would not
            // line up with one typed letter. For "mf", 面粉 fits at 0 and 白面粉 at 1.
            const QList<uint> codes = have.toUcs4();
            if (initialsAt(codes, 0, wantCodes)) {
                found[InitialsFirst].append(name);
                continue;
            }
            for (qsizetype at = 1; at + wantCodes.size() <= codes.size(); ++at) {
                if (initialsAt(codes, at, wantCodes)) {
                    found[InitialsLater].append(name);
                    break;
                }
            }
        }
    }
    QStringList all;
    for (const QStringList& group : found)
        all += group;
    return all;
}

} // namespace ItemSearch
