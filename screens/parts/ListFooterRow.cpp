#include "screens/parts/ListFooterRow.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/display/Text.hpp"

namespace wk {

ListFooterRow::ListFooterRow(Engine& engine, std::string text, float width)
    : ListRow(engine, Size{width, kHeight})
    , m_width(width)
{
    m_text = &add<Text>(engine.fonts(), "", TextStyle{{kSystemFontBold, 14}, Color::rgb(0xEEF2F6)});
    setText(std::move(text));
}

void ListFooterRow::setText(std::string text)
{
    m_text->setText(std::move(text));
    m_text->setPosition((m_width - m_text->width()) / 2, (kHeight - m_text->height()) / 2);
}

} // namespace wk
