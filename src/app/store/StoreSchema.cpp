#include "app/store/StoreSchema.h"

#include "app/store/EntityDescription.h"
#include "app/store/FetchPlan.h"

#include <QStringList>

#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kKey = QStringLiteral("Z_PK");
const QString kRowVersion = QStringLiteral("Z_OPT");

// Ignores case, as SQLite does for table names. A null result is what makes check list a table as
// foreign.
const EntityDescription* entityNamed(const QString& name) {
    for (const EntityDescription* entity : EntityDescription::all()) {
        if (entity->name().compare(name, Qt::CaseInsensitive) == 0) return entity;
    }
    return nullptr;
}

const AttributeDescription* attributeNamed(const EntityDescription& entity, const QString& name) {
    for (const AttributeDescription& a : entity.attributes()) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) return &a;
    }
    return nullptr;
}

// A NULL column gives a null pointer and zero bytes, which becomes an empty string. The sql of an
// automatic index is NULL and arrives in check this way.
QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column));
}

// One prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_st, nullptr) != SQLITE_OK) {
            // The message is copied at once, because the next call on the same connection may
            // replace it. After a failure get() is null and error() holds the reason.
            m_error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(m_st);
            m_st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_st; }
    const QString& error() const { return m_error; }

private:
    sqlite3_stmt* m_st = nullptr;
    QString m_error;
};

// The version mark; nullopt when it cannot be read (the reason in *why).
std::optional<int> storeVersion(sqlite3* db, QString* why) {
    Statement st(db, QStringLiteral("PRAGMA user_version"));
    if (st.get() && sqlite3_step(st.get()) == SQLITE_ROW) return sqlite3_column_int(st.get(), 0);
    // Two failures are told apart here: a statement that did not compile keeps its own error,
    // while one that compiled but gave no row leaves its reason on the connection.
    if (why) *why = st.get() ? QString::fromUtf8(sqlite3_errmsg(db)) : st.error();
    return std::nullopt;
}

// ---- The SQL text of a table, read as tokens (comments and spacing left
// out, quoted names unquoted), so that a definition is compared by what it
// says rather than how it is spelt.

struct Token {
    enum Kind { Word, Name, Literal, Symbol } kind = Symbol;
    QString text;
    int start = 0;  // where it stands in the SQL text, and where it ends
    int end = 0;
    bool same(const Token& other) const {
        // A bare word and a quoted name are equal when their letters match in any case, so Z_PK
        // equals "z_pk". Literals and symbols must agree in kind and exact text.
        if (kind == Word && other.kind == Word) return text.compare(other.text, Qt::CaseInsensitive) == 0;
        const bool nameLike = kind != Literal && kind != Symbol, otherNameLike = other.kind != Literal && other.kind != Symbol;
        if (nameLike && otherNameLike) return text.compare(other.text, Qt::CaseInsensitive) == 0;
        return kind == other.kind && text == other.text;
    }
};

// False when the text does not read as SQL tokens (an open quote or comment).
bool tokenize(const QString& sql, std::vector<Token>* tokens) {
    const int n = int(sql.size());
    int i = 0;
    // Starts with i on the opening quote and leaves it just past the closing one. The token's text
    // loses the quotes, but start and end include them, so spanOf can still cut out the original
    // spelling.
    auto quotedUntil = [&](QChar close, Token::Kind kind) {
        QString text;
        const int start = i;
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                // A doubled quote stands for one quote inside the text: "a""b" reads as a"b.
                // Square brackets have no such escape, so the first ] closes the name.
                if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                    text += close;
                    i += 2;
                    continue;
                }
                ++i;
                tokens->push_back({kind, text, start, i});
                return true;
            }
            text += sql[i++];
        }
        return false;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0) return false;
            i = end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            if (!quotedUntil(c, Token::Name)) return false;
        } else if (c == QLatin1Char('[')) {
            if (!quotedUntil(QLatin1Char(']'), Token::Name)) return false;
        } else if (c == QLatin1Char('\'')) {
            if (!quotedUntil(c, Token::Literal)) return false;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7f) {
            const int start = i;
            // Dots are taken into the run so that a number such as 1.5 stays one token.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('$') ||
                             sql[i] == QLatin1Char('.') || sql[i].unicode() > 0x7f)) {
                ++i;
            }
            const QString word = sql.mid(start, i - start);
            // The first character decides the kind: 1.5 becomes a literal, Z_PK a word.
            tokens->push_back({c.isDigit() || c == QLatin1Char('.') ? Token::Literal : Token::Word, word, start, i});
        } else {
            // Symbols are single characters, so <= gives two tokens. Both sides of a comparison
            // are split the same way, so this does not affect the result.
            tokens->push_back({Token::Symbol, QString(c), i, i + 1});
            ++i;
        }
    }
    return true;
}

// The SQL text the tokens from `from` on stand for, as written.
QString spanOf(const QString& sql, const std::vector<Token>& tokens, size_t from = 0) {
    if (from >= tokens.size()) return {};
    return sql.mid(tokens[from].start, tokens.back().end - tokens[from].start);
}

// Drops the success flag of tokenize, so it suits the definitions this program builds itself. SQL
// read from a store goes through tokenize directly, where a failure is reported.
std::vector<Token> tokensOf(const QString& sql) {
    std::vector<Token> tokens;
    tokenize(sql, &tokens);
    return tokens;
}

// The program's definition of a column ("<name> <type> ..."); nullopt for a
// column the program does not make.
std::optional<QString> ownColumnDefinition(const EntityDescription& entity, const QString& column) {
    if (column.compare(kKey, Qt::CaseInsensitive) == 0) return StoreSchema::keyColumnDefinition();
    if (column.compare(kRowVersion, Qt::CaseInsensitive) == 0) return StoreSchema::versionColumnDefinition();
    if (const AttributeDescription* a = attributeNamed(entity, column)) return StoreSchema::attributeColumnDefinition(*a);
    return std::nullopt;
}

// What the program expects of a column's declared form (PRAGMA table_xinfo).
struct ColumnFacts {
    QString type;
    bool notNull = false;
    std::optional<QString> defaultValue;
    bool key = false;
};

// These facts repeat for Z_PK and Z_OPT what their definition texts say. The two must change
// together, or a table the program has just created would fail its own check. Attribute columns
// take their type from columnType and so follow it by themselves.
std::optional<ColumnFacts> ownColumnFacts(const EntityDescription& entity, const QString& column) {
    if (column.compare(kKey, Qt::CaseInsensitive) == 0) return ColumnFacts{QStringLiteral("INTEGER"), false, {}, true};
    if (column.compare(kRowVersion, Qt::CaseInsensitive) == 0) {
        return ColumnFacts{QStringLiteral("INTEGER"), true, QStringLiteral("1"), false};
    }
    if (const AttributeDescription* a = attributeNamed(entity, column)) {
        return ColumnFacts{StoreSchema::columnType(*a), false, {}, false};
    }
    return std::nullopt;
}

// The first way the table differs from what the program makes, as a phrase
// naming the table; empty when it does not. A failed read fills *readError.
QString tableDifference(sqlite3* db, const EntityDescription& entity, const QString& tableName, const QString& sql,
                        QString* readError) {
    const QString table = QStringLiteral("the table %1").arg(tableName);
    // Its options (SQLite 3.37 and later list them).
    {
        Statement st(db, QStringLiteral("PRAGMA table_list(%1)").arg(StoreSql::quoted(tableName)));
        if (st.get() && sqlite3_step(st.get()) == SQLITE_ROW) {
            if (sqlite3_column_int(st.get(), 4) != 0) return QStringLiteral("%1 is WITHOUT ROWID").arg(table);
            if (sqlite3_column_int(st.get(), 5) != 0) return QStringLiteral("%1 is STRICT").arg(table);
        }
    }
    // Its columns as SQLite reads them.
    bool hasKey = false;
    {
        Statement st(db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(StoreSql::quoted(tableName)));
        if (!st.get()) {
            *readError = st.error();
            return {};
        }
        int rc;
        // rc outlives the loop so that a normal end (SQLITE_DONE) can be told from a read that
        // broke off. Without that test, a partly read table could pass.
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            const QString name = columnText(st.get(), 1);
            const QString type = columnText(st.get(), 2);
            const bool notNull = sqlite3_column_int(st.get(), 3) != 0;
            const bool hasDefault = sqlite3_column_type(st.get(), 4) != SQLITE_NULL;
            const QString defaultValue = columnText(st.get(), 4);
            const bool key = sqlite3_column_int(st.get(), 5) != 0;
            const int hidden = sqlite3_column_int(st.get(), 6);
            const QString column = QStringLiteral("the column \"%1\" of %2").arg(name, table);
            const std::optional<ColumnFacts> own = ownColumnFacts(entity, name);
            if (!own) return QStringLiteral("%1 has the column \"%2\", which this application does not make").arg(table, name);
            // In table_xinfo, 2 and 3 mark virtual and stored generated columns.
            if (hidden == 2 || hidden == 3) return QStringLiteral("%1 is a generated column").arg(column);
            if (hidden != 0) return QStringLiteral("%1 is a hidden column").arg(column);
            if (type.compare(own->type, Qt::CaseInsensitive) != 0) {
                return QStringLiteral("%1 is declared %2; this application declares it %3")
                    .arg(column, type.isEmpty() ? QStringLiteral("without a type") : type, own->type);
            }
            if (key != own->key) {
                return own->key ? QStringLiteral("%1 is not the table's row key").arg(column)
                                : QStringLiteral("%1 is a key of the table; this application's row key is Z_PK").arg(column);
            }
            if (notNull != own->notNull) {
                return QStringLiteral("%1 is %2").arg(column, notNull ? QStringLiteral("NOT NULL") : QStringLiteral("nullable"));
            }
            // The default is compared as the text SQLite reports: Z_OPT must show 1, and an
            // attribute column must show none at all.
            if (hasDefault != own->defaultValue.has_value() || (hasDefault && defaultValue != *own->defaultValue)) {
                return hasDefault ? QStringLiteral("%1 has the default %2").arg(column, defaultValue)
                                  : QStringLiteral("%1 has no default").arg(column);
            }
            // The loop sees just the columns that exist, so a missing attribute or Z_OPT is no
            // difference. Z_PK is the one column whose absence is refused, after the loop.
            if (key) hasKey = true;
        }
        if (rc != SQLITE_DONE) {
            *readError = QString::fromUtf8(sqlite3_errmsg(db));
            return {};
        }
    }
    if (!hasKey) return QStringLiteral("%1 has no row key Z_PK").arg(table);
    // Its text: what the pragmas do not show (a collation, a check, a
    // reference, a unique or descending key, a table constraint, an option).
    std::vector<Token> tokens;
    const QString otherwise = QStringLiteral("%1 is not defined as this application makes it: %2").arg(table, sql);
    // SQLite stores a table's text with a plain CREATE TABLE in front, so the name and the opening
    // parenthesis can be expected at fixed places. The name may be quoted or bare.
    if (!tokenize(sql, &tokens) || tokens.size() < 4 || !tokens[0].same({Token::Word, QStringLiteral("CREATE")}) ||
        !tokens[1].same({Token::Word, QStringLiteral("TABLE")}) || !tokens[2].same({Token::Name, tableName}) ||
        tokens[3].text != QLatin1String("(")) {
        return otherwise;
    }
    // Token 4 is the first one after the opening parenthesis, so depth 0 means directly inside the
    // column list.
    size_t i = 4;
    int depth = 0;
    std::vector<Token> part;
    // Judges one item of the list, either a column or a table constraint. A constraint such as
    // UNIQUE ("x") begins with a keyword where a column has its name, so it is looked up as a
    // column, not found, and refused.
    auto checkPart = [&]() -> QString {
        if (part.empty()) return otherwise;
        const std::optional<QString> definition = part[0].kind == Token::Literal || part[0].kind == Token::Symbol
                                                      ? std::nullopt
                                                      : ownColumnDefinition(entity, part[0].text);
        if (!definition) return QStringLiteral("%1 holds \"%2\", which this application does not make").arg(table, spanOf(sql, part));
        const std::vector<Token> own = tokensOf(*definition);
        const QString ownDefinition = spanOf(*definition, own, 1);
        bool same = own.size() == part.size();
        // Starts at 1 because the first token, the name, already served to find the definition.
        // For a text attribute x, "x" TEXT COLLATE NOCASE has four tokens against the expected
        // two, so the sizes differ and the column is refused.
        for (size_t k = 1; same && k < own.size(); ++k) same = own[k].same(part[k]);
        if (!same) {
            return QStringLiteral("the column \"%1\" of %2 is defined as \"%3\"; this application defines it as \"%4\"")
                .arg(part[0].text, table, spanOf(sql, part, 1), ownDefinition);
        }
        return {};
    };
    // Splits the list at commas of depth 0. In CHECK (x IN (1, 2)) the comma stands at depth 2, so
    // the whole check remains part of its column. A closing parenthesis at depth 0 ends the list
    // and leaves i on it.
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Symbol && t.text == QLatin1String("(")) ++depth;
        if (t.kind == Token::Symbol && t.text == QLatin1String(")")) {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && t.kind == Token::Symbol && t.text == QLatin1String(",")) {
            const QString difference = checkPart();
            if (!difference.isEmpty()) return difference;
            part.clear();
            continue;
        }
        part.push_back(t);
    }
    if (i >= tokens.size()) return otherwise;
    // The last item has no comma after it, so it is checked here. An empty item, as in an empty
    // list, counts as a difference too.
    if (const QString difference = checkPart(); !difference.isEmpty()) return difference;
    if (i + 1 < tokens.size()) return QStringLiteral("%1 has the option \"%2\"").arg(table, spanOf(sql, tokens, i + 1));
    return {};
}

// Whether an index is one this program makes: one column of an entity's
// table, named after both, exactly as the store creates it.
bool isOwnIndex(const QString& name, const QString& table, const QString& sql) {
    const EntityDescription* entity = entityNamed(table);
    if (!entity) return false;
    for (const AttributeDescription& a : entity->attributes()) {
        // Unlike tables, indexes are compared as exact text, case and spacing included. A unique,
        // partial or descending index under the expected name therefore stays foreign, as does an
        // automatic index with its empty text.
        if (name == StoreSchema::indexName(*entity, a) && sql == StoreSchema::createIndexSql(*entity, a)) return true;
    }
    return false;
}

}  // namespace

namespace StoreSchema {

QString columnType(const AttributeDescription& attribute) {
    // Stored tables are checked against these types, so giving a kind another type makes existing
    // stores with such a column fail the check. Decimal uses TEXT because that affinity keeps the
    // digits as written, where NUMERIC may turn them into a floating-point value.
    switch (attribute.kind) {
    case AttrKind::Text:
    case AttrKind::Decimal:
        return QStringLiteral("TEXT");
    case AttrKind::Date:
    case AttrKind::Bool:
    case AttrKind::Int:
    case AttrKind::UInt32:
        return QStringLiteral("INTEGER");
    case AttrKind::Float:
    case AttrKind::Double:
        return QStringLiteral("REAL");
    case AttrKind::Number:
        return QStringLiteral("NUMERIC");
    }
    return {};
}

// With exactly this type and key clause, SQLite makes the column an alias of the rowid.
QString keyColumnDefinition() { return QStringLiteral("Z_PK INTEGER PRIMARY KEY"); }

// SQLite refuses to add a NOT NULL column to an existing table unless it has a non-null default;
// DEFAULT 1 satisfies that and starts rows at version 1.
QString versionColumnDefinition() { return QStringLiteral("Z_OPT INTEGER NOT NULL DEFAULT 1"); }

QString attributeColumnDefinition(const AttributeDescription& attribute) {
    return QStringLiteral("%1 %2").arg(StoreSql::quoted(attribute.name), columnType(attribute));
}

// For an entity Item with one Bool attribute done, the result is CREATE TABLE "Item" (Z_PK INTEGER
// PRIMARY KEY, Z_OPT INTEGER NOT NULL DEFAULT 1, "done" INTEGER).
QString createTableSql(const EntityDescription& entity) {
    QString sql = QStringLiteral("CREATE TABLE %1 (%2, %3")
                      .arg(StoreSql::quoted(entity.name()), keyColumnDefinition(), versionColumnDefinition());
    for (const AttributeDescription& a : entity.attributes()) sql += QStringLiteral(", ") + attributeColumnDefinition(a);
    return sql + QLatin1Char(')');
}

// Index names share one namespace across the whole database, so the entity name in front keeps
// equally named attributes of two entities apart.
QString indexName(const EntityDescription& entity, const AttributeDescription& attribute) {
    return entity.name() + QLatin1Char('_') + attribute.name;
}

// isOwnIndex compares this text literally, so even a change of spacing here would turn the indexes
// of existing stores into foreign objects. One arg call fills in all three names, so a percent
// sign in a name is not read as a placeholder.
QString createIndexSql(const EntityDescription& entity, const AttributeDescription& attribute) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(StoreSql::quoted(indexName(entity, attribute)), StoreSql::quoted(entity.name()), StoreSql::quoted(attribute.name));
}

QString newerVersionText(int storeVersion) {
    return QStringLiteral("The data was saved by a newer version of Orvanta (store version %1); this version reads "
                          "store versions up to %2. Install the newer version of Orvanta to use this data.")
        .arg(QString::number(storeVersion), QString::number(kVersion));
}

// The version is judged before the schema, because a newer store may hold tables unknown here and
// would otherwise be reported as foreign instead of newer. A new, empty database has mark 0 and no
// objects, and passes. *newer becomes true just for a mark above kVersion; any other failure
// leaves it false.
bool check(sqlite3* db, QString* why, bool* newer) {
    if (newer) *newer = false;
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    QString reason;
    const std::optional<int> version = storeVersion(db, &reason);
    if (!version) return fail(reason);
    if (*version < 0) {
        return fail(QStringLiteral("The store's version mark is %1; no version of Orvanta writes a mark below 0.")
                        .arg(*version));
    }
    if (*version > kVersion) {
        if (newer) *newer = true;
        return fail(newerVersionText(*version));
    }

    Statement st(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    if (!st.get()) return fail(st.error());
    QStringList foreign;
    QString difference;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const QString type = columnText(st.get(), 0), name = columnText(st.get(), 1), table = columnText(st.get(), 2),
                      sql = columnText(st.get(), 3);
        bool own = false;
        if (type == QLatin1String("table")) {
            const EntityDescription* entity = entityNamed(name);
            // Virtual tables are also listed with type "table", but their text starts with CREATE
            // VIRTUAL TABLE, so they stay foreign even under an entity's name.
            own = entity && sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive);
            // Only the first difference is kept; tables met after it are still counted as own but
            // no longer compared.
            if (own && difference.isEmpty()) {
                QString readError;
                difference = tableDifference(db, *entity, name, sql, &readError);
                if (!readError.isEmpty()) return fail(readError);
            }
        } else if (type == QLatin1String("index")) {
            own = isOwnIndex(name, table, sql);
        }
        // Triggers and views match neither branch above and so end up here.
        if (!own) foreign.append(QStringLiteral("%1 \"%2\"").arg(type, name));
    }
    if (rc != SQLITE_DONE) return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    // A table defined otherwise first: its own indexes (a key or a unique
    // column's) are foreign objects only because of it.
    if (!difference.isEmpty()) {
        return fail(QStringLiteral("The store's tables are not defined as this application makes them: %1.").arg(difference));
    }
    if (!foreign.isEmpty()) {
        return fail(QStringLiteral("The store holds SQL objects that are not this application's: %1.")
                        .arg(foreign.join(QLatin1String(", "))));
    }
    if (why) why->clear();
    return true;
}

}  // namespace StoreSchema
