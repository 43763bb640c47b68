/*
 * Moves a SQLite store into PostgreSQL, driven by one list: storeTables names the tables, their
 * columns and the type each column is cast to. From that list copyTable builds a matching SELECT
 * and INSERT, reads the rows as text, gathers them by column in ColumnArrays and sends them in
 * batches. migrateStore checks that every target table is empty, then copies and counts them all
 * in one PostgreSQL transaction, so a return before the commit rolls the rows back. A column or
 * table absent from the list is not moved, so the list has to follow the schema.
 */
#include "seedservice/store/StoreMigration.hpp"

#include "data/Platform.hpp"
#include "seedservice/store/PgSchema.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <pqxx/pqxx>

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace seedservice {
namespace {

// The same name is selected from SQLite and inserted into PostgreSQL, save for a first column that
// sourceOfFirst replaces on the SQLite side.
struct Column {
    std::string name;
    // The PostgreSQL type its values are cast to.
    std::string type;
};

struct Table {
    Table(std::string tableName, std::vector<Column> tableColumns, std::string firstFrom = "",
          bool fromSequence = false)
        : name(std::move(tableName))
        , columns(std::move(tableColumns))
        , sourceOfFirst(std::move(firstFrom))
        , serial(fromSequence)
    {}

    std::string name;
    // Their order ties the statements together: the column at index 0 is selected first, fills the
    // first array and is bound as $1.
    std::vector<Column> columns;
    // What the SQLite store calls the first column, when it is not its own name (the rowid of Versions).
    std::string sourceOfFirst;
    // Whether its id comes from a sequence, which must go on after the ids moved.
    bool serial = false;
};

// Pairs names and types by position, so udid, pictures_off with text, integer gives a text and an
// integer column. types must be at least as long as text, because its iterator is advanced without
// a check.
std::vector<Column> columnsOf(std::initializer_list<const char*> text, std::initializer_list<const char*> types)
{
    std::vector<Column> list;
    auto type = types.begin();
    for (const char* name : text)
        list.push_back({name, *type++});
    return list;
}

std::vector<Table> storeTables()
{
    std::vector<Table> tables;
    for (std::string_view platform : wk::kPlatformKeys) {
        // Each platform has a table named by its key, all with the same columns, so a key added to
        // kPlatformKeys is moved without a change here.
        tables.push_back(Table{std::string(platform),
                               columnsOf({"id", "seed", "header", "user", "directions", "filename", "pictures", "votes",
                                          "stars", "version", "categories", "favourited"},
                                         {"bigint", "text", "text", "text", "text", "text", "integer", "integer",
                                          "integer", "text", "text", "integer"})});
    }
    tables.push_back(Table{"Versions",
                           columnsOf({"id", "platform", "version", "latest"}, {"bigint", "text", "text", "integer"}),
                           "rowid", true});
    tables.push_back(Table{"devices", columnsOf({"udid", "pushtoken", "registered"}, {"text", "text", "text"})});
    tables.push_back(Table{"device_status", columnsOf({"udid", "pictures_off"}, {"text", "integer"})});
    tables.push_back(
        {"votes", columnsOf({"udid", "platform", "seed_key", "stars"}, {"text", "text", "text", "integer"})});
    tables.push_back(Table{"favourites", columnsOf({"udid", "platform", "seed_id"}, {"text", "text", "bigint"})});
    tables.push_back(Table{"nicknames", columnsOf({"udid", "nickname"}, {"text", "text"})});
    tables.push_back(Table{"nickname_owners", columnsOf({"nickname", "udid", "claimed"}, {"text", "text", "bigint"})});
    tables.push_back(
        {"comments",
         columnsOf({"id", "platform", "seed_key", "udid", "nickname", "message", "seed", "version", "created"},
                   {"bigint", "text", "text", "text", "text", "text", "text", "text", "text"}),
         "", true});
    tables.push_back(Table{"uploads",
                           columnsOf({"id", "platform", "seed", "user", "directions", "filename", "header", "pictures",
                                      "votes", "stars", "version", "date", "status", "udid", "created"},
                                     {"bigint", "text", "text", "text", "text", "text", "text", "integer", "integer",
                                      "integer", "text", "text", "text", "text", "text"}),
                           "", true});
    tables.push_back(
        Table{"upload_receipts",
              columnsOf({"udid", "digest", "upload_id", "received"}, {"text", "text", "bigint", "bigint"})});
    tables.push_back(
        Table{"news", columnsOf({"id", "header", "news", "date"}, {"bigint", "text", "text", "text"}), "", true});
    tables.push_back(Table{"social_posts",
                           columnsOf({"id", "message", "link", "picture", "name", "caption", "description", "created"},
                                     {"bigint", "text", "text", "text", "text", "text", "text", "text"}),
                           "", true});
    return tables;
}

// Quoting keeps the case of a name such as Versions, which PostgreSQL would fold to lower case,
// and lets the reserved word user be a column. Quotes inside name are not escaped, so it must hold
// none.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// One array literal per column, bound as one parameter each: NULL stays NULL, every other value is
// quoted, and PostgreSQL casts it to the column's type.
class ColumnArrays {
public:
    explicit ColumnArrays(std::size_t columns)
        : m_literals(columns, "{")
    {}

    void add(std::size_t column, const std::optional<std::string>& value)
    {
        // A literal of length 1 is just its opening brace, so the first value gets no comma before
        // it.
        std::string& literal = m_literals[column];
        if (literal.size() > 1)
            literal.push_back(',');
        // A bare NULL is the null value, while the text NULL is quoted below and stays text. The
        // values a"b, none and NULL become {"a\"b",NULL,"NULL"}.
        if (!value) {
            literal += "NULL";
            return;
        }
        literal.push_back('"');
        for (char c : *value) {
            if (c == '"' || c == '\\')
                literal.push_back('\\');
            literal.push_back(c);
        }
        literal.push_back('"');
    }

    std::vector<std::string> finish()
    {
        // Hands the filled literals out and leaves as many fresh ones behind, so the same object
        // serves the next batch.
        std::vector<std::string> done = std::exchange(m_literals, std::vector<std::string>(m_literals.size(), "{"));
        for (std::string& literal : done)
            literal.push_back('}');
        return done;
    }

private:
    std::vector<std::string> m_literals;
};

// Bounds the rows held in memory and sent by one statement: 4500 rows go as 2000, 2000 and 500.
constexpr int kRowsPerInsert = 2000;

// Returns the number of rows read, which the caller compares with the target's count. It commits
// nothing; that is left to the caller, who owns target.
int64_t copyTable(SQLite::Database& source, pqxx::work& target, const Table& table)
{
    std::string select = "SELECT ";
    std::string names;
    std::string unnest;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        if (i > 0) {
            select += ", ";
            names += ", ";
            unnest += ", ";
        }
        // For Versions this selects rowid, "platform" and so on, while the insert names "id",
        // "platform" and the casts begin $1::bigint[], $2::text[].
        select += i == 0 && !table.sourceOfFirst.empty() ? table.sourceOfFirst : quoted(column.name);
        names += quoted(column.name);
        unnest.push_back('$');
        unnest += std::to_string(i + 1);
        unnest += "::" + column.type + "[]";
    }
    SQLite::Statement rows(source, select + " FROM " + quoted(table.name) + " ORDER BY rowid");
    // unnest turns the arrays back into rows, taking the same position from each. They must be
    // equally long, since PostgreSQL would fill a shorter one up with nulls; add runs once per
    // column for each row to keep them so.
    std::string insert = "INSERT INTO " + quoted(table.name) + "(" + names + ") SELECT * FROM unnest(" + unnest + ")";
    // Prepared once and run for each batch. The table is part of the name because a connection
    // holds one prepared statement per name.
    target.conn().prepare("copy_" + table.name, insert);
    ColumnArrays arrays(table.columns.size());
    int64_t copied = 0;
    int pending = 0;
    auto flush = [&] {
        std::vector<std::string> values = arrays.finish();
        target.exec_prepared("copy_" + table.name, pqxx::prepare::make_dynamic_params(values));
        pending = 0;
    };
    while (rows.executeStep()) {
        for (int column = 0; column < rows.getColumnCount(); ++column) {
            SQLite::Column value = rows.getColumn(column);
            arrays.add(static_cast<std::size_t>(column),
                       value.isNull() ? std::nullopt : std::optional<std::string>(value.getString()));
        }
        ++copied;
        if (++pending == kRowsPerInsert)
            flush();
    }
    // The last, partly filled batch; an empty table sends nothing at all.
    if (pending > 0)
        flush();
    // The ids were inserted explicitly, which does not advance the sequence. With false, the next
    // id is exactly the number set: 42 when the highest moved is 41, and 1 for an empty table.
    if (table.serial) {
        target.exec("SELECT setval(pg_get_serial_sequence('" + quoted(table.name) +
                    "', 'id'), COALESCE(MAX(id), 0) + 1,"
                    " false) FROM " +
                    quoted(table.name));
    }
    return copied;
}

} // namespace

Result<std::string> migrateStore(const std::filesystem::path& sqliteFile, const std::string& postgresUrl,
                                 const std::function<void(const std::string&)>& progress)
{
    auto began = std::chrono::steady_clock::now();
    if (!std::filesystem::exists(sqliteFile))
        return Failure{"there is no SQLite store at " + sqliteFile.string()};
    try {
        SQLite::Database source(sqliteFile.string(), SQLite::OPEN_READONLY);
        source.setBusyTimeout(5000);
        pqxx::connection connection(postgresUrl);
        // Has to come before target is opened: the checks below query every table, and pqxx allows
        // a connection one open transaction object at a time.
        upgradePostgresSchema(connection);
        std::vector<Table> tables = storeTables();
        pqxx::work target(connection);
        // All tables are checked before the first row is copied, so a store in use is refused
        // without any copying.
        for (const Table& table : tables) {
            int64_t already = target.exec("SELECT COUNT(*) FROM " + quoted(table.name))[0][0].as<int64_t>();
            if (already > 0)
                return Failure{"the PostgreSQL store is not empty (" + table.name + " holds " +
                               std::to_string(already) + " rows); migrate moves a store into an empty one"};
        }
        // One snapshot of the source for every table.
        SQLite::Transaction reading(source);
        int64_t total = 0;
        for (const Table& table : tables) {
            int64_t copied = copyTable(source, target, table);
            // Asked within the same transaction, which sees its own uncommitted rows. The table
            // was empty before, so the count has to equal the rows read.
            int64_t counted = target.exec("SELECT COUNT(*) FROM " + quoted(table.name))[0][0].as<int64_t>();
            if (counted != copied)
                return Failure{table.name + ": " + std::to_string(copied) + " rows read but " +
                               std::to_string(counted) + " in PostgreSQL; nothing was moved"};
            // Reported before the commit, so a table named here is still rolled back if a later
            // one fails.
            progress(table.name + ": " + std::to_string(copied) + " rows");
            total += copied;
        }
        target.commit();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        char took[32];
        std::snprintf(took, sizeof took, "%.1f", seconds);
        return "moved " + std::to_string(total) + " rows in " + std::to_string(tables.size()) + " tables in " + took +
            " s";
    } catch (const std::exception& error) {
        return Failure{std::string("migrate failed, nothing was moved: ") + error.what()};
    }
}

} // namespace seedservice
