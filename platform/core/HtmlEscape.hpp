#pragma once

#include <string>
#include <string_view>

namespace wk {

// Text made safe to stand in HTML as text or as an attribute value: "&", "<", ">" and both quotes become
// entities.
std::string escapeHtml(std::string_view text);

} // namespace wk
