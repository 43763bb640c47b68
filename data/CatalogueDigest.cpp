#include "data/CatalogueDigest.hpp"

#include "platform/core/Sha256.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace wk {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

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
        std::memcpy(&bits, &value, sizeof bits);
        appendNumber(out, bits);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(row, column))
                                                : sqlite3_column_blob(row, column);
        auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, column));
        appendNumber(out, size);
        if (size > 0)
            out.append(static_cast<const char*>(bytes), size);
        break;
    }
    default: break;
    }
}

Statement prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return {nullptr, sqlite3_finalize};
    return {statement, sqlite3_finalize};
}

} // namespace

Result<std::string> catalogueDigest(sqlite3* db)
{
    Sha256 sum;
    std::string chunk;
    for (std::string_view table : kCatalogueTables) {
        std::string quoted = "\"" + std::string(table) + "\"";
        auto rows = prepare(db, "SELECT * FROM " + quoted + " ORDER BY rowid");
        if (!rows)
            return Result<std::string>::failure("cannot read table " + std::string(table) + ": " + sqlite3_errmsg(db));
        int columns = sqlite3_column_count(rows.get());
        chunk = "T";
        appendNumber(chunk, table.size());
        chunk += table;
        appendNumber(chunk, static_cast<std::uint64_t>(columns));
        for (int c = 0; c < columns; ++c) {
            std::string_view name = sqlite3_column_name(rows.get(), c);
            appendNumber(chunk, name.size());
            chunk += name;
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
            chunk += 'R';
            for (int c = 0; c < columns; ++c)
                appendValue(chunk, rows.get(), c);
            if (chunk.size() >= (1u << 16)) {
                sum.add(chunk);
                chunk.clear();
            }
        }
        if (step != SQLITE_DONE)
            return Result<std::string>::failure("cannot read table " + std::string(table) + ": " + sqlite3_errmsg(db));
        sum.add(chunk);
    }
    return sum.hex();
}

} // namespace wk
