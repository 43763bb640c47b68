#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace seedservice {

// The three platform keys; each names a catalogue table, so only these texts ever reach SQL as a name.
inline constexpr std::array<std::string_view, 3> kPlatforms{"PC", "iOS", "Xbox"};

// The canonical key for a platform text, or none when the text is not a platform key.
std::optional<std::string_view> platformKey(std::string_view text);

// The category names offered on a platform, in the order the app lists them.
std::span<const std::string_view> categoriesOf(std::string_view platform);

} // namespace seedservice
