#pragma once

#include "Schema.h"

#include <QString>

class Stmt;

// The rules a value of a column must follow, as a copy of a restore or a conversion checks
// each one (Schema::Rule).
namespace ColumnRules {

// What is wrong with the value in column `col` of `q` by `rule`; empty when nothing is. A
// file of the program's own (`ownFile`) has its time stamps taken as they are.
QString fault(const Stmt& q, int col, Schema::Rule rule, bool ownFile);

} // namespace ColumnRules
