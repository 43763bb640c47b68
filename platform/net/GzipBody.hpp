#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

// A gzip-encoded body unpacked, as curl unpacks one on the wire; none when it is not whole gzip or would
// unpack past maxBytes.
std::optional<std::string> gunzip(std::string_view compressed, std::size_t maxBytes);

} // namespace wk
