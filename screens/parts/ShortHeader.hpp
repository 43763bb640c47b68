#pragma once

#include <string>
#include <string_view>

namespace wk {

// A seed header as a list row shows it: whole up to 40 bytes; from 41 bytes on, its first 39 bytes and
// "..". The cut never falls inside a UTF-8 character, so a header of wide characters may keep fewer bytes.
std::string shortenHeader(std::string_view header);

} // namespace wk
