#pragma once
#include <QString>

struct sqlite3;
struct AttributeDescription;
class EntityDescription;

// The store's own schema: the SQL the program writes for its tables and
// indexes, and the one check every store file passes before it is used (at
// start-up and before a restore takes a backup's store).
//
// A table of the program is
//   CREATE TABLE "<entity>" (Z_PK INTEGER PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, "<attribute>" <type>, ...)
// with its columns added later by ALTER TABLE ... ADD COLUMN "<attribute>" <type>;
// each indexed attribute has CREATE INDEX "<entity>_<attribute>" ON "<entity>" ("<attribute>").
namespace StoreSchema {

// Marks a SQLite file as this program's store ("ORVN").
inline constexpr int kApplicationId = 0x4F52564E;
// The version mark this program writes (PRAGMA user_version).
inline constexpr int kVersion = 1;

// The declared type of an attribute's column ("TEXT", "INTEGER", "REAL", "NUMERIC").
QString columnType(const AttributeDescription& attribute);
// The row key and the row version, as the program declares them.
QString keyColumnDefinition();
QString versionColumnDefinition();
// One attribute's column: "\"<attribute>\" <type>".
QString attributeColumnDefinition(const AttributeDescription& attribute);
// The whole table as the program creates it.
QString createTableSql(const EntityDescription& entity);
// The index of an indexed attribute, as the program creates it.
QString indexName(const EntityDescription& entity, const AttributeDescription& attribute);
QString createIndexSql(const EntityDescription& entity, const AttributeDescription& attribute);

// Why a store of version `storeVersion` (above kVersion) is not read.
QString newerVersionText(int storeVersion);

// Whether the schema of the open file is one this program may use:
//  - its version mark is 0 to kVersion (a newer one sets *newer);
//  - it holds nothing but the program's tables and indexes (no trigger,
//    view, or other table or index);
//  - each program table it holds is defined as the program makes it: every
//    column one of the program's, with the program's declared type, no
//    NOT NULL, default, key, collation, check or generation of its own; the
//    row key Z_PK; neither WITHOUT ROWID nor STRICT. A column the program
//    makes may be missing (the upgrade adds it).
// False with the reason in *why.
bool check(sqlite3* db, QString* why, bool* newer = nullptr);

}  // namespace StoreSchema
