#pragma once

#include <string>
#include <string_view>

namespace wk {

class Text;

// Puts `text` into a label that must stay on one line, `width` points wide from where it stands: line
// breaks and tabs read as spaces, a text a little too wide is shrunk, and one too wide even at kMinScale is
// cut with "..". Texts come from the catalogue, so any length and any characters are possible.
inline constexpr float kMinLabelScale = 0.75f;
void fitOneLine(Text& label, std::string_view text, float width);

// The text with its line breaks and tabs as spaces (a CR LF pair one space), for a place that shows one line.
std::string oneLine(std::string_view text);

} // namespace wk
