/*
 * Computes a digest of the catalogue's contents in two levels: rows are hashed in ranges of
 * rowids, and the range digests are hashed together with the column names. A full read fills the
 * ranges of each table; after a changeset has been applied, update finds the rowids it names and
 * reads only their ranges again. The ranges can be stored as text and read back, but the column
 * names are not part of that text, so decoded digests must go through update before digest() can
 * agree with a full read.
 */
#include "data/CatalogueDigest.hpp"

#include "platform/core/Sha256.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <set>

namespace wk {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
using ChangesetIterator = std::unique_ptr<sqlite3_changeset_iter, decltype(&sqlite3changeset_finalize)>;

// 256 rows a range: a change reads at most that many rows again, and a catalogue of 100,000 seeds a
// platform keeps about 1,200 range digests.
constexpr int kRangeBits = 8;
constexpr std::string_view kEncodingHead = "catalogue-digests 1\n";

// The shift rounds down for negative rowids too: 255 gives range 0, 256 gives 1 and -1 gives -1,
// so each range covers 256 consecutive rowids.
std::int64_t rangeOf(std::int64_t rowid) { return rowid >> kRangeBits; }

// Writes eight bytes, lowest first, whatever the byte order of the machine: 258 becomes 2, 1 and
// six zero bytes. The fixed width means no separator is needed.
void appendNumber(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A type mark, then the value; texts and blobs carry their length so no two rows can read alike.
void appendValue(std::string& out, sqlite3_stmt* row, int column)
{
    int type = sqlite3_column_type(row, column);
    out += static_cast<char>('0' + type);
    switch (type) {
    case SQLITE_INTEGER: appendNumber(out, static_cast<std::uint64_t>(sqlite3_column_int64(row, column))); break;
    case SQLITE_FLOAT: {
        double value = sqlite3_column_double(row, column);
        std::uint64_t bits = 0;
        // Hashes the exact bits of the double, so no rounding to text can make two different
        // values look the same.
        std::memcpy(&bits, &value, sizeof bits);
        appendNumber(out, bits);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(row, column))
                                                : sqlite3_column_blob(row, column);
        // Must be asked for after sqlite3_column_text, which may convert the text to UTF-8; the
        // size then belongs to the converted bytes.
        auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, column));
        appendNumber(out, size);
        // SQLite gives a null pointer for an empty blob, so nothing is appended and the zero
        // length stands for it.
        if (size > 0)
            out.append(static_cast<const char*>(bytes), size);
        break;
    }
    // NULL has no content, so its type mark is the whole encoding.
    default: break;
    }
}

Statement prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    // On failure the holder is empty; callers test it and then take the reason from the
    // connection.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return {nullptr, sqlite3_finalize};
    return {statement, sqlite3_finalize};
}

std::string quoted(std::size_t table)
{
    std::string name(1, '"');
    name += kCatalogueTables[table];
    name += '"';
    return name;
}

Status cannotRead(sqlite3* db, std::size_t table)
{
    // sqlite3_errmsg describes the connection's latest call, so this has to run before db is used
    // for something else.
    return Status::failure("cannot read table " + std::string(kCatalogueTables[table]) + ": " + sqlite3_errmsg(db));
}

std::optional<std::size_t> tableIndex(std::string_view name)
{
    for (std::size_t t = 0; t < kCatalogueTables.size(); ++t)
        if (kCatalogueTables[t] == name)
            return t;
    return std::nullopt;
}

// Steps through rows in rowid order, handing each range's digest to `done` as the rows move past it.
template<typename Done>
Status digestRanges(sqlite3* db, sqlite3_stmt* rows, Done&& done)
{
    // The rowid is the last column, after those the digest reads.
    int columns = sqlite3_column_count(rows) - 1;
    std::optional<std::int64_t> range;
    std::optional<Sha256> sum;
    std::string row;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
        std::int64_t here = rangeOf(sqlite3_column_int64(rows, columns));
        // An empty optional differs from any number, so the first row opens a range as well.
        // Rowids 1, 255, 256 and 700 fall in ranges 0, 0, 1 and 2: done is called for 0 on
        // reaching 256, for 1 on reaching 700, and for 2 after the loop.
        if (range != here) {
            if (range)
                done(*range, sum->hex());
            range = here;
            sum.emplace();
        }
        // Starts each row with a mark and reuses the buffer, so a row's bytes never carry over
        // into the next.
        row.assign(1, 'R');
        for (int c = 0; c < columns; ++c)
            appendValue(row, rows, c);
        sum->add(row);
    }
    // The last range has no later row to close it. This also runs when stepping failed, so done
    // may have received an incomplete range, and callers must heed the returned status.
    if (range)
        done(*range, sum->hex());
    return step == SQLITE_DONE ? Status::success() : Status::failure(sqlite3_errmsg(db));
}

} // namespace

Status CatalogueDigests::readColumns(sqlite3* db, std::size_t table)
{
    // The statement is never stepped; preparing it is enough to learn the column names, even for
    // an empty table.
    auto head = prepare(db, "SELECT * FROM " + quoted(table) + " LIMIT 0");
    if (!head)
        return cannotRead(db, table);
    int columns = sqlite3_column_count(head.get());
    std::string& out = m_tables[table].columns;
    // Assigning replaces what was there, so update can call this again on a table already read.
    out.assign(1, 'T');
    appendNumber(out, kCatalogueTables[table].size());
    out += kCatalogueTables[table];
    appendNumber(out, static_cast<std::uint64_t>(columns));
    for (int c = 0; c < columns; ++c) {
        std::string_view name = sqlite3_column_name(head.get(), c);
        // The length before each name keeps columns "ab", "c" apart from "a", "bc".
        appendNumber(out, name.size());
        out += name;
    }
    return Status::success();
}

Status CatalogueDigests::readRange(sqlite3* db, std::size_t table, std::int64_t range)
{
    // The rowid is selected last because digestRanges takes the final column as the rowid and
    // leaves it out of the hash.
    auto rows = prepare(db, "SELECT *, rowid FROM " + quoted(table) + " WHERE rowid BETWEEN ? AND ? ORDER BY rowid");
    if (!rows)
        return cannotRead(db, table);
    // Gives the range's first rowid: range 3 covers 768 to 1023, and range -1 covers -256 to -1.
    std::int64_t first = range * (std::int64_t{1} << kRangeBits);
    sqlite3_bind_int64(rows.get(), 1, first);
    sqlite3_bind_int64(rows.get(), 2, first + ((std::int64_t{1} << kRangeBits) - 1));
    auto& ranges = m_tables[table].ranges;
    // A range whose rows were all deleted yields no callback, so its old digest must go first. It
    // is then absent, just as a full read would leave it.
    ranges.erase(range);
    if (Status read =
            digestRanges(db, rows.get(), [&](std::int64_t r, std::string sum) { ranges[r] = std::move(sum); });
        !read)
        return cannotRead(db, table);
    return Status::success();
}

Result<CatalogueDigests> CatalogueDigests::of(sqlite3* db)
{
    CatalogueDigests digests;
    for (std::size_t t = 0; t < kCatalogueTables.size(); ++t) {
        if (Status columns = digests.readColumns(db, t); !columns)
            return Result<CatalogueDigests>::failure(columns.error());
        auto rows = prepare(db, "SELECT *, rowid FROM " + quoted(t) + " ORDER BY rowid");
        if (!rows)
            return Result<CatalogueDigests>::failure(cannotRead(db, t).error());
        auto& ranges = digests.m_tables[t].ranges;
        // One pass over the table in rowid order meets each range once, so emplace never finds an
        // earlier entry.
        if (!digestRanges(db, rows.get(), [&](std::int64_t r, std::string sum) { ranges.emplace(r, std::move(sum)); }))
            return Result<CatalogueDigests>::failure(cannotRead(db, t).error());
    }
    return digests;
}

// The changeset only tells which rows to look at; the values hashed come from db. It must
// therefore already be applied, though it may still be uncommitted on this connection. After a
// failure the digests may be partly renewed and should not be used.
Status CatalogueDigests::update(sqlite3* db, std::string_view changeset)
{
    // Sets, so that many changes within one range cost a single read of it.
    std::array<std::set<std::int64_t>, kCatalogueTables.size()> touched;
    sqlite3_changeset_iter* raw = nullptr;
    if (sqlite3changeset_start(&raw, static_cast<int>(changeset.size()), const_cast<char*>(changeset.data())) !=
        SQLITE_OK)
        return Status::failure("the changeset cannot be read");
    ChangesetIterator changes(raw, sqlite3changeset_finalize);
    int step = SQLITE_ROW;
    while ((step = sqlite3changeset_next(changes.get())) == SQLITE_ROW) {
        const char* name = nullptr;
        int columns = 0;
        int op = 0;
        unsigned char* keys = nullptr;
        int keyColumns = 0;
        if (sqlite3changeset_op(changes.get(), &name, &columns, &op, nullptr) != SQLITE_OK ||
            sqlite3changeset_pk(changes.get(), &keys, &keyColumns) != SQLITE_OK)
            return Status::failure("the changeset cannot be read");
        auto table = tableIndex(name);
        // Rows of other tables were never applied.
        if (!table)
            continue;
        // Every catalogue table is keyed by its rowid alone. Were another key taken for it, the range read
        // again would be the wrong one and the digest would not match: never a wrong catalogue let through.
        int keyColumn = static_cast<int>(std::find(keys, keys + keyColumns, 1) - keys);
        if (keyColumn == keyColumns || std::count(keys, keys + keyColumns, 1) != 1)
            return Status::failure("the changeset names a row by more than one column");
        sqlite3_value* key = nullptr;
        // An insert carries only new values, while deletes and updates carry the key among the old
        // ones. SQLite records a changed key as a delete and an insert, so both the range left and
        // the range entered are noted.
        int found = op == SQLITE_INSERT ? sqlite3changeset_new(changes.get(), keyColumn, &key)
                                        : sqlite3changeset_old(changes.get(), keyColumn, &key);
        if (found != SQLITE_OK || !key || sqlite3_value_type(key) != SQLITE_INTEGER)
            return Status::failure("the changeset names a row by something other than its rowid");
        touched[*table].insert(rangeOf(sqlite3_value_int64(key)));
    }
    // The loop also ends on an error code, and ranges gathered from half a changeset would leave
    // stale digests behind.
    if (step != SQLITE_DONE)
        return Status::failure("the changeset is damaged");
    for (std::size_t t = 0; t < kCatalogueTables.size(); ++t) {
        // Done for untouched tables too, since digests that came from decode hold no column names.
        if (Status columns = readColumns(db, t); !columns)
            return columns;
        for (std::int64_t range : touched[t])
            if (Status read = readRange(db, t, range); !read)
                return read;
    }
    return Status::success();
}

std::string CatalogueDigests::digest() const
{
    Sha256 sum;
    std::string range;
    for (const Table& table : m_tables) {
        sum.add(table.columns);
        // The map walks ranges in ascending index, so the digest does not depend on the order in
        // which they were read or renewed.
        for (const auto& [index, rows] : table.ranges) {
            range.assign(1, 'B');
            appendNumber(range, static_cast<std::uint64_t>(index));
            range += rows;
            sum.add(range);
        }
    }
    return sum.hex();
}

std::string CatalogueDigests::encode() const
{
    std::string out(kEncodingHead);
    // One line per range: table number, range index and 64 hex digits, as in "0 3 " followed by
    // the digest. The table number is a position in kCatalogueTables, so reordering that list
    // changes what a stored text means.
    for (std::size_t t = 0; t < m_tables.size(); ++t)
        for (const auto& [index, rows] : m_tables[t].ranges)
            out += std::to_string(t) + " " + std::to_string(index) + " " + rows + "\n";
    return out;
}

std::optional<CatalogueDigests> CatalogueDigests::decode(std::string_view text)
{
    if (!text.starts_with(kEncodingHead))
        return std::nullopt;
    text.remove_prefix(kEncodingHead.size());
    CatalogueDigests digests;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Each line is written with its newline, so a last line without one has been cut short.
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::size_t table = 0;
        std::int64_t index = 0;
        auto parsedTable = std::from_chars(line.data(), line.data() + line.size(), table);
        if (parsedTable.ec != std::errc() || table >= kCatalogueTables.size() || parsedTable.ptr == line.end() ||
            *parsedTable.ptr != ' ')
            return std::nullopt;
        // The index is signed, so a range of negative rowids reads back as it was written.
        auto parsedIndex = std::from_chars(parsedTable.ptr + 1, line.data() + line.size(), index);
        if (parsedIndex.ec != std::errc() || parsedIndex.ptr == line.end() || *parsedIndex.ptr != ' ')
            return std::nullopt;
        std::string_view rows(parsedIndex.ptr + 1,
                              static_cast<std::size_t>(line.data() + line.size() - parsedIndex.ptr - 1));
        // emplace reports a range listed twice, which is refused rather than letting one line win.
        if (!isSha256Hex(rows) || !digests.m_tables[table].ranges.emplace(index, std::string(rows)).second)
            return std::nullopt;
    }
    return digests;
}

Result<std::string> catalogueDigest(sqlite3* db)
{
    auto digests = CatalogueDigests::of(db);
    if (!digests)
        return Result<std::string>::failure(digests.error());
    return digests.value().digest();
}

} // namespace wk
