#pragma once

#include "platform/display/ImageLibrary.hpp"
#include "screens/parts/ListRow.hpp"

#include <optional>
#include <string>

namespace wk {

// A text row of a menu, 40 points high on a faint black ground: an optional 34 x 33 icon at the left, the
// text in bold white over its shadow, an arrow at the right edge and a separator along the bottom. The text
// starts at the same place with or without the icon.
class MenuRow : public ListRow {
public:
    static constexpr float kHeight = 40;
    static constexpr float kIconWidth = 34;
    static constexpr float kIconHeight = 33;
    static constexpr float kTextLeft = 48;

    MenuRow(Engine& engine, const std::string& text, const std::optional<ImageSource>& icon, float width);
};

// The line along the bottom of a menu or list row; a spacer row of a menu shows nothing else.
void addRowSeparator(Group& row, float width, float height);

} // namespace wk
