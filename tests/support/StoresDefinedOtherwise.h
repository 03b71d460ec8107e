#pragma once
// Stores whose schema passes for the program's by its names alone: a table
// named as the program's but defined otherwise, or a version mark no program
// writes. Each change is SQL run on a store the program made; the reason is
// a part of the refusal's text. Shared by the start-up and the restore tests.

namespace definedotherwise {

struct Case {
    const char* what;
    const char* sql;
    const char* reason;
};

inline const Case kCases[] = {
    {"an INTEGER-affinity SKU column that turns \"000123\" into \"123\"",
     "DROP TABLE ScanListObject; CREATE TABLE ScanListObject (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL "
     "DEFAULT 1, rowno INTEGER, mSKU INTEGER); INSERT INTO ScanListObject (rowno, mSKU) VALUES (1, '000123');",
     "the column \"mSKU\" of the table ScanListObject is declared INTEGER; this application declares it TEXT"},
    {"WITHOUT ROWID",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT) "
     "WITHOUT ROWID;",
     "the table FeedSKU is WITHOUT ROWID"},
    {"STRICT",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT) "
     "STRICT;",
     "the table FeedSKU is STRICT"},
    {"another row key",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT PRIMARY KEY);",
     "the column \"Z_PK\" of the table FeedSKU is not the table's row key"},
    {"a row key that is no alias of the row id",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY DESC, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT);",
     "the column \"Z_PK\" of the table FeedSKU is defined as \"INTEGER PRIMARY KEY DESC\""},
    {"a collation",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT "
     "COLLATE NOCASE);",
     "the column \"sku\" of the table FeedSKU is defined as \"TEXT COLLATE NOCASE\""},
    {"a CHECK on a column",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT "
     "CHECK (length(sku) < 5));",
     "the column \"sku\" of the table FeedSKU is defined as \"TEXT CHECK (length(sku) < 5)\"; this application defines it "
     "as \"TEXT\""},
    {"a CHECK of the table",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT, "
     "CHECK (sku <> ''));",
     "the table FeedSKU holds \"CHECK (sku <> '')\", which this application does not make"},
    {"a generated column",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT, "
     "asin TEXT GENERATED ALWAYS AS (upper(sku)) VIRTUAL);",
     "the column \"asin\" of the table FeedSKU is a generated column"},
    {"a NOT NULL column",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT NOT "
     "NULL);",
     "the column \"sku\" of the table FeedSKU is NOT NULL"},
    {"a default",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT "
     "DEFAULT 'X');",
     "the column \"sku\" of the table FeedSKU has the default 'X'"},
    {"a column the program does not make",
     "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT, "
     "extra TEXT NOT NULL DEFAULT '');",
     "the table FeedSKU has the column \"extra\", which this application does not make"},
    {"a negative version mark", "PRAGMA user_version = -3;",
     "The store's version mark is -3; no version of Orvanta writes a mark below 0."},
};

// A store whose FeedSKU table lacks every column but its SKU: the program's
// upgrade adds the rest.
inline constexpr const char* kMissingColumns =
    "DROP TABLE FeedSKU; CREATE TABLE FeedSKU (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, sku TEXT); "
    "INSERT INTO FeedSKU (sku) VALUES ('000123');";

}  // namespace definedotherwise
