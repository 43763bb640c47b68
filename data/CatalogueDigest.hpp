#pragma once

#include "platform/core/Result.hpp"

#include <array>
#include <string>
#include <string_view>

struct sqlite3;

namespace wk {

// The tables a catalogue is made of, in the order the digest reads them.
inline constexpr std::array<std::string_view, 4> kCatalogueTables{"PC", "iOS", "Xbox", "Versions"};

// SHA-256 (hex) of what the catalogue tables hold: each table's column names and its rows in rowid order,
// every value with its type. Two files with the same rows give the same digest whatever their pages look
// like, so a catalogue updated in place can be checked against the one it should equal.
Result<std::string> catalogueDigest(sqlite3* db);

} // namespace wk
