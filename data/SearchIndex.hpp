#pragma once

#include "data/SeedRow.hpp"
#include "platform/core/Result.hpp"
#include "platform/core/SearchText.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace wk {

// The app's own search index, beside db.sqlite: per platform an FTS5 table of the words of each seed's
// title, description, poster and categories, and a table of its folded seed string and what a result row
// shows. db.sqlite itself is only ever read.
inline constexpr std::string_view kSearchIndexFile = "search.sqlite";

// What tells one copy of db.sqlite from the next (its size and time of change); none when it is missing.
std::optional<std::string> catalogueStamp(const std::filesystem::path& database);
// The stamp of the catalogue the index was built from; none when there is no whole index.
std::optional<std::string> indexedStamp(const std::filesystem::path& index);

// Builds the index of `database` under a name of its own and renames it over `index` once whole, so a
// reader never sees half an index. Stops early, leaving the previous index, once `cancel` is set.
Status buildSearchIndex(const std::filesystem::path& database, const std::filesystem::path& index,
                        const std::string& stamp, const std::atomic<bool>& cancel);

// The matches of one search, read a number of rows at a time in result order, so the first matches of a large
// result show at once and the rest come in over later frames. It reads from the search that started it, which
// must outlive it.
class SearchRun {
public:
    SearchRun(SearchRun&&) noexcept;
    SearchRun& operator=(SearchRun&&) noexcept;
    ~SearchRun();

    // Reads up to `rows` more rows of matches, stopping early once `enough` ids are known; true when every
    // match has been read.
    bool read(std::size_t rows, std::size_t enough = SIZE_MAX);
    bool isDone() const { return m_stage == Stage::Done; }
    // The ids found so far, in result order.
    const std::vector<std::int64_t>& ids() const { return m_ids; }

private:
    friend class SeedSearch;
    // Three statements in turn, best tier first, each reading its matches newest first as the index holds
    // them: the seed-string matches, the title matches, the other word matches without the title's.
    enum class Stage { Prefix, Title, Fields, Done };

    SearchRun(const SQLite::Database* db, std::string platform, SearchQuery query);
    explicit SearchRun(std::vector<std::int64_t> all);
    void prepare();

    const SQLite::Database* m_db = nullptr;
    std::string m_platform;
    SearchQuery m_query;
    Stage m_stage = Stage::Done;
    std::unique_ptr<SQLite::Statement> m_statement;
    std::unordered_set<std::int64_t> m_byPrefix;
    std::vector<std::int64_t> m_ids;
};

// Search over the index, or, while there is none for the catalogue in place, over db.sqlite itself, with
// the same matches in the same order: best first, then newest.
class SeedSearch {
public:
    enum class Source { Index, Catalogue };

    static Result<SeedSearch> open(const std::filesystem::path& file, Source source);

    SeedSearch(SeedSearch&&) noexcept;
    SeedSearch& operator=(SeedSearch&&) noexcept;
    ~SeedSearch();

    Source source() const { return m_source; }
    // The seeds of the platform that match, to be read in result order. Over db.sqlite every match is
    // found at once, since their order is known only once all are.
    SearchRun start(std::string_view platform, const SearchQuery& query) const;
    // What a result row shows of each of these seeds (id, seed, header, stars, votes, version), in the
    // order given; an id no longer found is left out.
    std::vector<SeedRow> rows(std::string_view platform, const std::vector<std::int64_t>& ids) const;

private:
    SeedSearch(std::unique_ptr<SQLite::Database> db, Source source);
    std::vector<std::int64_t> findInCatalogue(std::string_view platform, const SearchQuery& query) const;

    std::unique_ptr<SQLite::Database> m_db;
    Source m_source;
};

} // namespace wk
