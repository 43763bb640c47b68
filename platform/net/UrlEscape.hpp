#pragma once

#include <string>
#include <string_view>

namespace wk {

// Percent-encodes one query value; only A-Z a-z 0-9 - . _ ~ stay as they are.
std::string escapeUrlValue(std::string_view value);
// Decodes %XX sequences back to bytes; "+" stays a plus sign.
std::string unescapeUrlValue(std::string_view value);

} // namespace wk
