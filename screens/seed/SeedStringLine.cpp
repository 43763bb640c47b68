#include "screens/seed/SeedStringLine.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "screens/parts/FadingNote.hpp"

namespace wk {

namespace {

constexpr float kFontSize = 15;
constexpr float kLabelGap = 5;
constexpr float kNoteGap = 10;
constexpr const char* kCopied = "Copied";

} // namespace

SeedStringLine::SeedStringLine(Engine& engine, const std::string& seed, float width)
    : m_engine(engine)
    , m_width(width)
{
    auto& label = add<Text>(engine.fonts(), "Seed:", TextStyle{{kSystemFont, kFontSize}, look::kText});
    label.hitTestable = false;
    float seedLeft = label.width() + kLabelGap;
    m_value = &add<Text>(engine.fonts(), seed, TextStyle{{kSystemFontBold, kFontSize}, look::kText, width - seedLeft});
    m_value->setPosition(seedLeft, 0);
    m_value->hitTestable = false;
    // The whole line takes the tap, so a short seed string is as easy to hit as a long one.
    auto& target = add<Rect>(width, m_value->height(), Color{0, 0, 0, 0});
    target.onTap = [this](const TapEvent&) {
        if (auto copy = onCopy)
            copy();
        showCopied();
        return true;
    };
}

void SeedStringLine::showCopied()
{
    if (FadingNote* shown = m_copied.get())
        remove(*shown);
    auto& note = add<FadingNote>(m_engine, kCopied, Point{0, 0});
    Size size = note.size();
    // Beside the end of the string when its last line leaves room, else just under the line's right end.
    const auto& lines = m_value->lines();
    float lineHeight = lines.empty() ? m_value->height() : m_value->height() / static_cast<float>(lines.size());
    float lastWidth = lines.empty() ? 0 : m_engine.fonts().measureWidth(m_value->style().font, lines.back());
    float besideLeft = m_value->x + lastWidth + kNoteGap;
    if (besideLeft + size.width <= m_width)
        note.setPosition(m_width - size.width, m_value->height() - lineHeight / 2 - size.height / 2);
    else
        note.setPosition(m_width - size.width, m_value->height() + 2);
    m_copied = &note;
}

} // namespace wk
