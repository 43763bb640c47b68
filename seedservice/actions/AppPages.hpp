#pragma once

#include "seedservice/core/Request.hpp"

#include <optional>
#include <string_view>

namespace seedservice {

// The small pages behind the app's links (store, review, social page, maker) and the picture attached
// to social posts; none for any other path.
std::optional<Response> appPage(std::string_view path);

} // namespace seedservice
