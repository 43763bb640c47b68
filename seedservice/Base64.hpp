#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace seedservice {

// Strict standard Base64 (RFC 4648, "+" and "/", "=" padding, no line breaks); anything else is none.
std::optional<std::string> decodeBase64(std::string_view text);

} // namespace seedservice
