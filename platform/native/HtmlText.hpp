#pragma once

#include "platform/core/HtmlEscape.hpp"

#include <string>
#include <string_view>

namespace wk {

// The text a reader sees in a small piece of mail HTML: tags dropped, <br> and paragraph ends as line
// breaks, character entities (named and numeric) decoded to UTF-8.
std::string htmlToPlainText(std::string_view html);

// Typed text as mail HTML that reads the same: escaped, each line break a <br>.
std::string plainTextToHtml(std::string_view text);

} // namespace wk
