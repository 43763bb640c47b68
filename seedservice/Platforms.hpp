#pragma once

#include "data/Platform.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace seedservice {

// The canonical key (one of wk::kPlatformKeys) for a platform text, or none when the text is not one.
// Each key names a catalogue table, so only these texts ever reach SQL as a name.
std::optional<std::string_view> platformKey(std::string_view text);

// The category names offered on a platform, in the order the app lists them.
std::span<const std::string_view> categoriesOf(std::string_view platform);

} // namespace seedservice
