#pragma once

class Db;

// The tables of a Quillory data file.
namespace Schema {

// Makes every table and index, and the rows a first start needs, in an empty file.
void create(Db& db);

// Whether the file holds all five tables; the first read after keying, so it also
// proves the key.
bool hasTables(Db& db);

} // namespace Schema
