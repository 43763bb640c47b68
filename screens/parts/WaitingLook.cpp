#include "screens/parts/WaitingLook.hpp"

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/ActivityIndicator.hpp"

namespace wk {

WaitingLook::WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint)
    : m_engine(engine)
{
    hitTestable = false;
    auto& spinner = add<ActivityIndicator>(engine);
    spinner.setAnchor(0.5f, 0.5f);
    spinner.setPosition(centre.x, centre.y);
    auto& label = add<Text>(engine.fonts(), std::move(text),
                            TextStyle{{kSystemFont, 14}, Color::rgb(0xEEF2F6), width, TextAlign::Center});
    label.setAnchor(0.5f, 0);
    label.setPosition(centre.x, centre.y + ActivityIndicator::kNaturalSize / 2 + 8);
    label.hitTestable = false;
    if (hint == ConnectionHint::No)
        return;
    m_hint =
        &add<Text>(engine.fonts(), kHint, TextStyle{{kSystemFont, 12}, Color::rgb(0x8B97A6), width, TextAlign::Center});
    m_hint->setAnchor(0.5f, 0);
    m_hint->setPosition(centre.x, label.y + label.height() + 4);
    m_hint->visible = false;
    m_hint->hitTestable = false;
    // Bound to this look: removing it when the wait is over stops the ticking.
    m_hintTimer = engine.timers().every(*this, 1000, kHintTick, [this] {
        if (++m_ticks == kHintTick)
            m_hint->visible = true;
    });
}

void WaitingLook::stopHint() { m_engine.timers().cancel(m_hintTimer); }

} // namespace wk
