#pragma once

#include "screens/parts/ListRow.hpp"

#include <string>

namespace wk {

class Text;

// The row after the seed rows: "Load more", or a note such as "No seeds available yet", centred.
class ListFooterRow : public ListRow {
public:
    static constexpr float kHeight = 40;

    ListFooterRow(Engine& engine, std::string text, float width);

    void setText(std::string text);

private:
    Text* m_text = nullptr;
    float m_width;
};

} // namespace wk
