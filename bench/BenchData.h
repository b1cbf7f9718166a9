#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

// Data files with large journals, made once and kept in the build folder.
namespace BenchData {

QByteArray key();
// A data file holding `entries` journal entries (made on first use).
QString journalFile(int entries);
qint64 fileSize(const QString& path);

// Real times of the benchmarks that ran, by name, in milliseconds.
std::map<std::string, double>& times();
void printRatio(const char* label, const std::string& ours, const std::string& base, double target);

} // namespace BenchData
