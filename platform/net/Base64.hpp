#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wk {

// Standard Base64 (RFC 4648: A-Z a-z 0-9 + /, "=" padding), one line without breaks.
std::string base64Encode(std::string_view bytes);
// Nothing when the text is not exactly that form: wrong length, a foreign character or misplaced padding.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace wk
