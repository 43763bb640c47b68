#pragma once

#include "data/Platform.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace seedservice {

// The canonical key (one of wk::kPlatformKeys) for a platform text, or none when the text is not one.
// Each key names a catalogue table, so only these texts ever reach SQL as a name.
std::optional<std::string_view> platformKey(std::string_view text);

// The quoted table name of a platform; the only way a name reaches SQL text.
std::optional<std::string> tableOf(const std::string& platform);

} // namespace seedservice
