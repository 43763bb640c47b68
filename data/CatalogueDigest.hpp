#pragma once

#include "platform/core/Result.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace wk {

// The tables a catalogue is made of, in the order the digest reads them.
inline constexpr std::array<std::string_view, 4> kCatalogueTables{"PC", "iOS", "Xbox", "Versions"};

// What a catalogue's digest is made of: for each table its column names and, for each range of 256 rowids
// that holds rows, the SHA-256 of those rows in rowid order, every value with its type. Two files with the
// same rows give the same digest whatever their pages look like, and a catalogue changed in a few rows is
// checked by reading again only the ranges those rows fall in.
class CatalogueDigests {
public:
    // Reads every row.
    static Result<CatalogueDigests> of(sqlite3* db);
    // Reads again the ranges of every row the changeset names, once it has been applied to db.
    Status update(sqlite3* db, std::string_view changeset);

    // SHA-256 (hex) of the column names and the ranges' digests, table after table.
    std::string digest() const;

    // A text to keep beside the catalogue, and read back; anything but a whole one is refused. It holds the
    // ranges' digests only: update reads the column names again.
    std::string encode() const;
    static std::optional<CatalogueDigests> decode(std::string_view text);

private:
    struct Table {
        std::string columns;
        std::map<std::int64_t, std::string> ranges;
    };

    Status readColumns(sqlite3* db, std::size_t table);
    Status readRange(sqlite3* db, std::size_t table, std::int64_t range);

    std::array<Table, kCatalogueTables.size()> m_tables;
};

// The digest of every row, as CatalogueDigests::of(db).digest().
Result<std::string> catalogueDigest(sqlite3* db);

} // namespace wk
