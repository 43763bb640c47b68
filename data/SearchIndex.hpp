#pragma once

#include "data/SeedRow.hpp"
#include "platform/core/Result.hpp"
#include "platform/core/SearchText.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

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
    // The ids of every seed of the platform that matches, in result order.
    std::vector<std::int64_t> find(std::string_view platform, const SearchQuery& query) const;
    // What a result row shows of each of these seeds (id, seed, header, stars, votes, version), in the
    // order given; an id no longer found is left out.
    std::vector<SeedRow> rows(std::string_view platform, const std::vector<std::int64_t>& ids) const;

private:
    SeedSearch(std::unique_ptr<SQLite::Database> db, Source source);
    std::vector<std::int64_t> findInIndex(std::string_view platform, const SearchQuery& query) const;
    std::vector<std::int64_t> findInCatalogue(std::string_view platform, const SearchQuery& query) const;

    std::unique_ptr<SQLite::Database> m_db;
    Source m_source;
};

} // namespace wk
