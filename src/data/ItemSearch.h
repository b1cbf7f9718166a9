#pragma once

#include <QString>
#include <QStringList>

// Finding an item name by what was typed in the item box. Case and width do not count
// ("ＭＦ" is "mf"), and a letter typed for a Chinese character stands for the initial of
// its Mandarin reading ("mf" finds 面粉; a character with two readings takes either).
namespace ItemSearch {

// The names that match `typed`, best first: those that begin with it, then those that
// contain it, then those whose characters' initials begin with it, then those in which
// they occur further on. Each group keeps the order of `names`; an empty `typed` matches
// every name.
QStringList match(const QStringList& names, const QString& typed);

// The letters that the readings of `c` may begin with, a = bit 0; 0 for a character with
// no Mandarin reading.
quint32 initials(char32_t c);

} // namespace ItemSearch
