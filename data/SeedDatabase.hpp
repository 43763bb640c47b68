#pragma once

#include "data/ListFilter.hpp"
#include "data/ListQuery.hpp"
#include "data/SeedRow.hpp"
#include "data/Versions.hpp"
#include "platform/core/Result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace wk {

inline constexpr std::string_view kSeedDatabaseFile = "db.sqlite";

struct VersionSummary {
    VersionMap versions;
    AllVersionsMap allVersions;
};

// The downloaded seed catalogue, opened read-only. Queries never throw: a failed query reads as no rows,
// and so does one that runs past kQueryBudget, which no query may hold the event thread beyond.
class SeedDatabase {
public:
    static constexpr std::chrono::milliseconds kQueryBudget{2000};
    static constexpr std::chrono::milliseconds kVerifyBudget{20000};

    // Refuses a file that is not a database with the catalogue's tables (checkSeedDatabaseSchema).
    static Result<SeedDatabase> open(const std::filesystem::path& file);
    // Whether `file` is a whole, sound seed database: right header, not cut short, passes quick_check,
    // holds the catalogue's tables. Slower than open(); for a freshly downloaded copy before it replaces
    // the old one.
    static Status verify(const std::filesystem::path& file);

    SeedDatabase(SeedDatabase&&) noexcept;
    SeedDatabase& operator=(SeedDatabase&&) noexcept;
    ~SeedDatabase();

    std::int64_t countRows(std::string_view platform) const;
    VersionSummary loadVersions() const;
    // `order` is one of the sort order texts; anything else lists newest first.
    std::vector<std::int64_t> listIds(std::string_view platform, const ListFilter& filter,
                                      std::string_view order) const;
    std::vector<SeedRow> listPage(std::string_view platform, const ListFilter& filter, std::string_view order,
                                  std::int64_t limit, std::int64_t offset) const;
    std::optional<SeedRow> readSeed(std::string_view platform, std::int64_t id) const;

private:
    // Ends any statement of its database that runs past the deadline of the last start(); kept at a fixed
    // address, since SQLite holds a pointer to it.
    class QueryDeadline;

    SeedDatabase(std::unique_ptr<SQLite::Database> db, std::unique_ptr<QueryDeadline> deadline);
    NumberColumns numberColumns(std::string_view platform) const;
    // Every query starts its budget here first.
    SQLite::Database& startQuery() const;

    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<QueryDeadline> m_deadline;
    std::map<std::string, NumberColumns, std::less<>> m_numbers; // by platform key
};

} // namespace wk
