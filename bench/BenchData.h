#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// Data files with large journals, made once and kept in the build folder.
namespace BenchData {

QByteArray key();
// A data file holding `entries` journal entries (made on first use).
QString journalFile(int entries);
qint64 fileSize(const QString& path);
// A copy of the journal of `entries` in `dir`, for a benchmark that writes to it; empty
// (after saying why) when it cannot be made.
QString workingCopy(int entries, const QString& dir);
// Gives the data file at `path` a change log of `changes` records (edits of entries spread
// over the journal, each with the entry's values before and after, undone for good so
// that they take no part in an undo) and a bin of `binned` entries (copies of the last
// ones, numbered after them); false (after saying why) when that fails.
bool addChangeLog(const QString& path, int changes, int binned = 0);
// The memory the process holds now (VmRSS).
double residentMiB();
// How long `work` takes, in milliseconds; the benchmark stops when it fails.
double timedMs(const std::function<bool()>& work);
// The value below which the share `p` (0 to 1) of `values` lies.
double percentile(std::vector<double> values, double p);

// Times of the benchmarks that ran, by name, in milliseconds. A name that ran more than
// once (rounds taken in turn with what it is compared with, so that a slow spell of the
// disk falls on both) counts with its median.
void record(const std::string& name, double ms);
void printRatio(const char* label, const std::string& ours, const std::string& base, double target);

} // namespace BenchData
