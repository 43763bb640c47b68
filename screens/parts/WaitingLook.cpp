/*
 * Switches one group between two states, waiting and failed, by hiding and showing the same few
 * children. Construction starts the wait, offerRetry turns it into the failed state, and a tap on
 * the retry row goes back to waiting and runs the stored callback. The hint is optional: without
 * it m_hint stays null and no timer is started, so code that touches the hint checks for it first.
 */
#include "screens/parts/WaitingLook.hpp"

#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/ActivityIndicator.hpp"

namespace wk {
namespace {

// One shared instance: a temporary default style per look makes GCC see its strings as maybe uninitialised.
const WaitingStyle& pageStyle()
{
    static const WaitingStyle style;
    return style;
}

} // namespace

WaitingLook::WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint)
    : WaitingLook(engine, std::move(text), centre, width, hint, pageStyle())
{}

WaitingLook::WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint,
                         const WaitingStyle& style)
    : m_engine(engine)
    , m_width(width)
{
    // Hit only through a retry row, once there is one; the rest lets touches through.
    hitTestable = false;
    auto& spinner = add<ActivityIndicator>(engine);
    spinner.setAnchor(0.5f, 0.5f);
    spinner.setPosition(centre.x, centre.y);
    m_spinner = &spinner;
    // Kept for retryTapped, which restores it after a failure; the copy must be made before the
    // next line moves the text away.
    m_waitingText = text;
    m_label = &add<Text>(engine.fonts(), std::move(text),
                         TextStyle{style.textFont, style.textColor, width, TextAlign::Center});
    m_label->setAnchor(0.5f, 0);
    m_label->setPosition(centre.x, centre.y + ActivityIndicator::kNaturalSize / 2 + 8);
    m_label->alpha = style.textAlpha;
    m_label->hitTestable = false;
    if (hint == ConnectionHint::No)
        return;
    m_hint = &add<Text>(engine.fonts(), kHint, TextStyle{style.hintFont, style.hintColor, width, TextAlign::Center});
    m_hint->setAnchor(0.5f, 0);
    m_hint->setPosition(centre.x, m_label->y + m_label->height() + 4);
    m_hint->visible = false;
    m_hint->hitTestable = false;
    startHintTimer();
}

void WaitingLook::startHintTimer()
{
    // A restarted wait counts from zero again, so the hint needs ten fresh ticks of 1000 ms.
    m_ticks = 0;
    // Bound to this look: removing it when the wait is over stops the ticking.
    m_hintTimer = m_engine.timers().every(*this, 1000, kHintTick, [this] {
        if (++m_ticks == kHintTick)
            m_hint->visible = true;
    });
}

void WaitingLook::stopHint() { m_engine.timers().cancel(m_hintTimer); }

void WaitingLook::offerRetry(std::function<void()> retry, std::string failed)
{
    m_onRetry = std::move(retry);
    // The hint is shown right below, so its countdown has nothing left to do; retryTapped starts a
    // new one.
    stopHint();
    m_spinner->visible = false;
    m_label->setText(std::move(failed));
    if (m_hint) {
        m_hint->setPosition(m_hint->x, m_label->y + m_label->height() + 4);
        m_hint->visible = true;
    }
    // The row is created on the first failure and reused after that, so repeated failures do not
    // stack rows.
    if (!m_retry) {
        m_retry = &add<Text>(m_engine.fonts(), kTryAgain,
                             TextStyle{{kSystemFontBold, 13}, Color::rgb(0x5AA6FF), m_width, TextAlign::Center});
        m_retry->setAnchor(0.5f, 0);
        m_retry->onTap = [this](const TapEvent&) {
            retryTapped();
            return true;
        };
        hitTestable = true;
    }
    // The row hangs under the lowest visible text. It is placed anew each time because a longer
    // failure text can push that text down.
    const Text& above = m_hint ? *m_hint : *m_label;
    m_retry->setPosition(m_label->x, above.y + above.height() + 12);
    m_retry->visible = true;
}

void WaitingLook::retryTapped()
{
    m_retry->visible = false;
    m_spinner->visible = true;
    m_label->setText(m_waitingText);
    if (m_hint) {
        m_hint->visible = false;
        startHintTimer();
    }
    // Taken out first: the retry may offer itself again straight away.
    auto retryNow = std::move(m_onRetry);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. Doing this
    // after the call would wipe out a retry that the callback has just stored through offerRetry.
    m_onRetry = nullptr;
    if (retryNow)
        retryNow();
}

} // namespace wk
