/*
 * Checks catalogue files and answers read-only queries on them. Both verify() and open() read the
 * raw header before SQLite sees the file, then check the schema; open() hands back an object that
 * owns the connection and its deadline. Each query method gets the connection through
 * startQuery(), which restarts the one deadline they share, and turns exceptions into a log line
 * and a fallback result. Table names are joined into the SQL text, so they must be known platform
 * keys, while other values are bound.
 */
#include "data/SeedDatabase.hpp"

#include "data/ListQuery.hpp"
#include "data/Platform.hpp"
#include "data/SeedDatabaseSchema.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <fstream>
#include <iostream>

namespace wk {

namespace fs = std::filesystem;

namespace {

// Shifts earlier bytes up by eight bits for each new one: 0x10 0x00 gives 0x1000, or 4096. More
// than four bytes would push the first ones out of the result.
std::uint32_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The file header tells the page size and, when it is trustworthy, the page count; a download that was
// cut off is shorter than that.
Status checkHeader(const fs::path& file)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return Status::failure(file.filename().string() + " is missing");
    auto size = fs::file_size(file, error);
    if (error || size == 0)
        return Status::failure(file.filename().string() + " is empty");
    std::array<unsigned char, 100> header{};
    std::ifstream in(file, std::ios::binary);
    if (size < header.size() || !in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return Status::failure(file.filename().string() + " is not a database");
    static constexpr char kMagic[] = "SQLite format 3";
    // The array's terminating zero is compared too, as the file format's magic is 16 bytes
    // including that zero.
    if (!std::equal(std::begin(kMagic), std::end(kMagic), header.begin()))
        return Status::failure(file.filename().string() + " is not a database");
    std::uint64_t pageSize = bigEndian(&header[16], 2);
    // 65536 does not fit in the two-byte field, so the format stores it as 1.
    if (pageSize == 1)
        pageSize = 65536;
    std::uint64_t pageCount = bigEndian(&header[28], 4);
    // The page count holds only if the change counter at 24 matches the copy at 92, which is saved
    // along with the count; a writer that doesn't maintain the count leaves them different. With
    // 4096-byte pages and a count of 10, a file under 40960 bytes is refused, while a longer one
    // passes.
    bool countIsValid = bigEndian(&header[24], 4) == bigEndian(&header[92], 4);
    if (countIsValid && pageCount * pageSize > size)
        return Status::failure(file.filename().string() + " is cut short");
    return Status::success();
}

// Keeps the narrowing cast in range: -3 becomes 0 and 5000000000 becomes 2147483647.
int clampedInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

// Reads columns by position, so the select list, such as kSeedRowColumns in readSeed(), must keep
// this order. Reordering one without the other would put values into the wrong fields.
SeedRow rowFrom(SQLite::Statement& query)
{
    SeedRow row;
    row.id = query.getColumn(0).getInt64();
    row.seed = query.getColumn(1).getString();
    row.header = query.getColumn(2).getString();
    row.user = query.getColumn(3).getString();
    row.directions = query.getColumn(4).getString();
    row.filename = query.getColumn(5).getString();
    row.pictures = clampedInt(query.getColumn(6).getInt64());
    row.votes = query.getColumn(7).getInt64();
    row.stars = query.getColumn(8).getInt64();
    row.version = query.getColumn(9).getString();
    row.categories = query.getColumn(10).getString();
    row.favourited = query.getColumn(11).getInt64();
    return row;
}

// SQLite columns can hold any storage type, so the flag is accepted as integer 1, real 1.0 or text
// "1". Null and text such as "1.0" don't count as latest.
bool isLatestValue(const SQLite::Column& column)
{
    if (column.isInteger())
        return column.getInt64() == 1;
    if (column.isFloat())
        return column.getDouble() == 1.0;
    return column.isText() && column.getString() == "1";
}

// SQLite's first affinity rule: a declared type containing "INT" gives integer affinity.
bool hasIntegerAffinity(std::string declared)
{
    // toupper() is undefined for negative values, hence the unsigned char. A type declared as
    // "bigint" becomes "BIGINT" and matches.
    std::transform(declared.begin(), declared.end(), declared.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return declared.find("INT") != std::string::npos;
}

NumberColumns declaredNumbers(SQLite::Database& db, std::string_view platform)
{
    NumberColumns numbers;
    SQLite::Statement columns(db, "SELECT name, type FROM pragma_table_info(?)");
    columns.bind(1, std::string(platform));
    while (columns.executeStep()) {
        std::string name = columns.getColumn(0).getString();
        bool integer = hasIntegerAffinity(columns.getColumn(1).getString());
        if (name == "id")
            numbers.id = integer;
        else if (name == "votes")
            numbers.votes = integer;
        else if (name == "favourited")
            numbers.favourited = integer;
    }
    return numbers;
}

// The progress handler runs every this many virtual machine steps: often enough to stop within
// milliseconds of the deadline, rarely enough to cost nothing.
constexpr int kStepsPerCheck = 10000;

} // namespace

// One deadline serves the whole connection, so start() also moves it for a statement that is still
// being stepped. An overdue statement is interrupted, which SQLiteCpp reports as an exception from
// the step.
class SeedDatabase::QueryDeadline {
public:
    QueryDeadline(SQLite::Database& db, std::chrono::milliseconds budget)
        : m_budget(budget)
    {
        sqlite3_progress_handler(db.getHandle(), kStepsPerCheck, &QueryDeadline::overdue, this);
        start();
    }
    // The steady clock keeps a change of the device's time from shortening or stretching the
    // budget.
    void start() { m_deadline = std::chrono::steady_clock::now() + m_budget; }

private:
    static int overdue(void* self)
    {
        auto& deadline = *static_cast<QueryDeadline*>(self);
        return std::chrono::steady_clock::now() > deadline.m_deadline ? 1 : 0; // non-zero interrupts
    }

    std::chrono::milliseconds m_budget;
    std::chrono::steady_clock::time_point m_deadline;
};

// Called while the arguments of a Statement are evaluated, so preparing the SQL counts against the
// budget as well as stepping through it.
SQLite::Database& SeedDatabase::startQuery() const
{
    m_deadline->start();
    return *m_db;
}

SeedDatabase::SeedDatabase(std::unique_ptr<SQLite::Database> db, std::unique_ptr<QueryDeadline> deadline)
    : m_db(std::move(db))
    , m_deadline(std::move(deadline))
{
    // startQuery() needs both members set, which the initialiser list has done by now. The
    // declared types are read once and kept for later list queries; an exception here reaches the
    // catch in open().
    for (std::string_view platform : kPlatformKeys)
        m_numbers.emplace(std::string(platform), declaredNumbers(startQuery(), platform));
}

NumberColumns SeedDatabase::numberColumns(std::string_view platform) const
{
    auto it = m_numbers.find(platform);
    return it == m_numbers.end() ? NumberColumns{} : it->second;
}

// Defined here because QueryDeadline is complete only in this file. A move passes on the pointers
// and leaves the deadline object where it is, so the address SQLite holds stays valid; the
// moved-from object has no connection and must not be queried.
SeedDatabase::SeedDatabase(SeedDatabase&&) noexcept = default;
SeedDatabase& SeedDatabase::operator=(SeedDatabase&&) noexcept = default;
SeedDatabase::~SeedDatabase() = default;

Status SeedDatabase::verify(const fs::path& file)
{
    if (Status header = checkHeader(file); !header)
        return header;
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        // Set once for both checks below, so quick_check and the schema queries share
        // kVerifyBudget. Running past it throws, and the file is refused.
        QueryDeadline deadline(db, kVerifyBudget);
        SQLite::Statement check(db, "PRAGMA quick_check");
        // A sound file gives the single row "ok"; otherwise the rows describe problems, and the
        // first is enough to refuse it.
        if (!check.executeStep() || check.getColumn(0).getString() != "ok")
            return Status::failure(file.filename().string() + " is damaged");
        if (Status schema = checkSeedDatabaseSchema(db); !schema)
            return Status::failure(file.filename().string() + " is not a seed catalogue: " + schema.error());
    } catch (const std::exception& e) {
        return Status::failure(file.filename().string() + " is not a database: " + e.what());
    }
    return Status::success();
}

Result<SeedDatabase> SeedDatabase::open(const fs::path& file)
{
    if (Status header = checkHeader(file); !header)
        return Result<SeedDatabase>::failure(header.error());
    try {
        auto db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READONLY);
        // Installed before the schema check so that those queries are bounded too.
        auto deadline = std::make_unique<QueryDeadline>(*db, kQueryBudget);
        // A copy from before the schema was checked on download may still be on the device.
        if (Status schema = checkSeedDatabaseSchema(*db); !schema)
            return Result<SeedDatabase>::failure(file.filename().string() +
                                                 " is not a seed catalogue: " + schema.error());
        return SeedDatabase(std::move(db), std::move(deadline));
    } catch (const std::exception& e) {
        return Result<SeedDatabase>::failure(file.filename().string() + " is not a database: " + e.what());
    }
}

std::int64_t SeedDatabase::countRows(std::string_view platform) const
{
    // A table name can't be a bound parameter, so this check is what limits the text joined into
    // the SQL below.
    if (!isPlatformKey(platform))
        return 0;
    try {
        SQLite::Statement query(startQuery(), "SELECT count(*) FROM \"" + std::string(platform) + "\"");
        query.executeStep();
        return query.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        std::cout << "cannot count the rows of " << platform << ": " << e.what() << "\n";
        return 0;
    }
}

VersionSummary SeedDatabase::loadVersions() const
{
    VersionSummary summary;
    try {
        SQLite::Statement query(startQuery(), "SELECT platform, version, latest FROM Versions");
        while (query.executeStep()) {
            std::string platform = query.getColumn(0).getString();
            std::string version = query.getColumn(1).getString();
            // Indexing creates the entry in both maps, so a platform with no current version still
            // gets an empty latest list. A row with "PC", "1.4" and 1 adds "1.4" to latest and
            // "1.4 (Current)" to all. If a later step fails, the rows read so far are kept.
            auto& latest = summary.versions[platform].latest;
            auto& all = summary.allVersions[platform];
            if (isLatestValue(query.getColumn(2))) {
                latest.push_back(version);
                all.push_back(version + " (Current)");
            } else {
                all.push_back(version);
            }
        }
    } catch (const std::exception& e) {
        std::cout << "cannot read the game versions: " << e.what() << "\n";
    }
    return summary;
}

std::vector<std::int64_t> SeedDatabase::listIds(std::string_view platform, const ListFilter& filter,
                                                std::string_view order) const
{
    std::vector<std::int64_t> ids;
    auto list = listQuery(platform, filter, order, ListColumns::Id, numberColumns(platform));
    if (!list)
        return ids;
    try {
        SQLite::Statement query(startQuery(), list->sql);
        // SQLite numbers parameters from 1, while the values are indexed from 0.
        for (std::size_t i = 0; i < list->values.size(); ++i)
            query.bind(static_cast<int>(i + 1), list->values[i]);
        while (query.executeStep())
            ids.push_back(query.getColumn(0).getInt64());
    } catch (const std::exception& e) {
        std::cout << "cannot list the seeds of " << platform << ": " << e.what() << "\n";
        // Drops the ids already read, so a list that was interrupted isn't taken for a complete
        // one.
        ids.clear();
    }
    return ids;
}

std::vector<SeedRow> SeedDatabase::listPage(std::string_view platform, const ListFilter& filter, std::string_view order,
                                            std::int64_t limit, std::int64_t offset) const
{
    std::vector<SeedRow> rows;
    auto list = listQuery(platform, filter, order, ListColumns::Row, numberColumns(platform));
    // SQLite takes a negative LIMIT as no limit at all, so such a value must not reach the query.
    if (!list || limit <= 0)
        return rows;
    try {
        SQLite::Statement query(startQuery(), list->sql + " LIMIT ? OFFSET ?");
        int index = 1;
        for (const std::string& value : list->values)
            query.bind(index++, value);
        // The appended placeholders come after those of the filter: with two filter values, the
        // limit is parameter 3 and the offset 4.
        query.bind(index++, static_cast<std::int64_t>(limit));
        query.bind(index, static_cast<std::int64_t>(std::max<std::int64_t>(offset, 0)));
        while (query.executeStep())
            rows.push_back(rowFrom(query));
    } catch (const std::exception& e) {
        std::cout << "cannot read a page of " << platform << ": " << e.what() << "\n";
        rows.clear();
    }
    return rows;
}

std::optional<SeedRow> SeedDatabase::readSeed(std::string_view platform, std::int64_t id) const
{
    if (!isPlatformKey(platform))
        return std::nullopt;
    try {
        // With a column declared as text the bound number is compared as its decimal text.
        SQLite::Statement query(startQuery(),
                                "SELECT " + std::string(kSeedRowColumns) + " FROM \"" + std::string(platform) +
                                    "\" WHERE id = ? LIMIT 1");
        query.bind(1, static_cast<std::int64_t>(id));
        // No matching row and a failed query both end in nullopt; only the failure is logged.
        if (query.executeStep())
            return rowFrom(query);
    } catch (const std::exception& e) {
        std::cout << "cannot read seed " << id << " of " << platform << ": " << e.what() << "\n";
    }
    return std::nullopt;
}

} // namespace wk
