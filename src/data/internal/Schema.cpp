#include "Schema.h"

#include "Sqlite.h"

namespace Schema {

void create(Db& db) {
    db.exec("CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT NOT NULL, Plx TEXT, "
            "Pname TEXT, Pcon TEXT, Pbz TEXT);"
            "CREATE INDEX tb_jy_Ptime ON tb_jy (Ptime);"
            "CREATE TABLE tb_buy (buy TEXT);"
            "CREATE TABLE tb_sell (sell TEXT);"
            "CREATE TABLE tb_pwd (pwd TEXT);"
            "CREATE TABLE tb_sysinf (syskey TEXT, sysvalue TEXT);"
            "INSERT INTO tb_pwd (pwd) VALUES ('*initmark*');"
            "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES ('booladd', '0'), "
            "('boolbuy', '0'), ('datapath', '');"
            "PRAGMA user_version = 1;");
}

bool hasTables(Db& db) {
    Stmt tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('tb_jy', 'tb_buy', 'tb_sell', 'tb_pwd', 'tb_sysinf')");
    tables.step();
    return tables.int64(0) == 5;
}

} // namespace Schema
