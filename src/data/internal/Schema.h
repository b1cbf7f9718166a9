#pragma once

#include "Result.h"

class Db;

// The tables of a Quillory data file.
namespace Schema {

// The file format this program writes; a file of a later one is refused.
constexpr int kVersion = 2; // 2: the change log and the bin

// Makes every table and index, and the rows a first start needs, in an empty file.
void create(Db& db);

// Makes the change log and the bin, and their indexes, when the file lacks them (a file
// of an earlier version), and marks the file as of this version.
void ensureChangeTables(Db& db);
// Whether the file holds the change log and the bin.
bool hasChangeTables(Db& db);
// Whether it holds them with every index they have now (the bin's index of deletion
// times came after the tables).
bool hasCurrentChangeTables(Db& db);

// Whether the file holds all five tables; the first read after keying, so it also
// proves the key.
bool hasTables(Db& db);

// Why the program could not work with the file: a column it reads or writes is missing,
// or a later version of the program wrote it. Done when it can. Reads only.
Status checkUsable(Db& db);

// Whether tb_pwd holds a row; without one any password logs on and none can be set.
bool hasPasswordRow(Db& db);

// Makes the time index that short-range queries go through, when the file lacks it.
void ensureTimeIndex(Db& db);

} // namespace Schema
