/*
 * Builds a nickname form and checks the name before passing it on. Return and the choose button
 * both end in choose(), which either shows an alert or switches to the waiting look and calls
 * onChoose. The visibility of m_choose doubles as the state: while it is hidden, Return is
 * ignored. The handler of onChoose has to call chooseAgain if the user is to have another try.
 */
#include "screens/seed/NicknameChooser.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/TextField.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"

#include <algorithm>

namespace wk {

namespace {

constexpr float kTitleTop = 96;
constexpr float kFieldTop = 136;
// As wide as both buttons with their gap, 2 * 100 + 10, so the two rows share their left and right
// edges.
constexpr float kFieldWidth = 210;
constexpr float kFieldHeight = 32;
// The field ends at 136 + 32 = 168, which leaves five points above this line.
constexpr float kRuleTop = 173;
constexpr float kButtonsTop = 198;
constexpr float kButtonWidth = 100;
constexpr float kButtonHeight = 34;
constexpr float kButtonGap = 10;

// The first `count` bytes at most, never cutting a UTF-8 character in half.
std::string firstBytes(const std::string& text, std::size_t count)
{
    // Also guarantees that text[count] below is a real byte of the text.
    if (text.size() <= count)
        return text;
    // text[count] is the first byte to be dropped. If it continues a character, the cut moves back
    // to where that character starts: with 19 letters and then a two-byte one, 20 becomes 19 and
    // the last character goes whole.
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    return text.substr(0, count);
}

} // namespace

bool isValidNickname(std::string_view nickname)
{
    // all_of is true for an empty range, hence the separate test. The length limit is not checked
    // here; the field keeps it.
    return !nickname.empty() && std::all_of(nickname.begin(), nickname.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

NicknameChooser::NicknameChooser(Engine& engine, Alerts& alerts)
    : m_engine(engine)
    , m_alerts(alerts)
{
    float width = engine.display().contentWidth;
    auto& shade = add<Rect>(width, engine.display().contentHeight, kShade);
    shade.onTouch = [](const TouchEvent&) { return true; };
    shade.onTap = [](const TapEvent&) { return true; };

    auto& title =
        add<Text>(engine.fonts(), kTitle, TextStyle{{kSystemFontBold, 20}, look::kText, width, TextAlign::Center});
    title.setPosition(0, kTitleTop);
    title.hitTestable = false;

    m_field =
        &add<TextField>(engine,
                        EditableOptions{.frame = {(width - kFieldWidth) / 2, kFieldTop, kFieldWidth, kFieldHeight},
                                        .initial = InitialText::Value,
                                        .fontSize = 14,
                                        .textColor = Color::rgb(0x000000)});
    // m_choose is still null at this point; the handler relies on Return not arriving before the
    // constructor has set it.
    m_field->onEdit = [this](const EditEvent& event) {
        if (event.phase == EditPhase::Editing && event.text.size() > kMaxNicknameBytes)
            m_field->setText(firstBytes(event.text, kMaxNicknameBytes));
        // Return chooses, unless the name is already being checked.
        if (event.phase == EditPhase::Submitted && m_choose->visible)
            choose();
    };
    auto& rule = add<Text>(engine.fonts(), kRule, TextStyle{{kSystemFont, 12}, look::kHint, width, TextAlign::Center});
    rule.setPosition(0, kRuleTop);
    rule.hitTestable = false;

    // On a width of 320 this gives 55: choose spans 55 to 155, cancel 165 to 265, and 55 points
    // remain on the right.
    float left = (width - 2 * kButtonWidth - kButtonGap) / 2;
    m_choose = &add<Button>(engine, ButtonLook{{"buttons/choose.png"}, {"buttons/choosePressed.png"}});
    m_choose->setPosition(left, kButtonsTop);
    m_choose->onTap = [this] { choose(); };
    auto& cancel = add<Button>(engine, ButtonLook{{"buttons/cancel.png"}, {"buttons/cancelPressed.png"}});
    cancel.setPosition(left + kButtonWidth + kButtonGap, kButtonsTop);
    cancel.onTap = [this] {
        if (auto run = onCancel)
            run();
    };
    // Copies the handler as it is now, so it has to follow the assignment of onTap.
    cancel.onBackKey = cancel.onTap;

    m_waiting = &add<Group>();
    m_waiting->setPosition(left, kButtonsTop);
    m_waiting->add<Image>(engine.images(), ImageSource{"buttons/chooseDisabled.png"});
    auto& spinner = m_waiting->add<ActivityIndicator>(engine, ActivityIndicator::kNaturalSize * 0.7f);
    spinner.setAnchor(0.5f, 0.5f);
    spinner.setPosition(kButtonWidth / 2, kButtonHeight / 2);
    // The covered button takes no taps while the name is checked.
    m_waiting->onTouch = [](const TouchEvent&) { return true; };
    m_waiting->visible = false;
}

void NicknameChooser::focus() { m_field->takeFocus(); }

void NicknameChooser::chooseAgain() { setWaiting(false); }

void NicknameChooser::setWaiting(bool waiting)
{
    m_choose->visible = !waiting;
    m_waiting->visible = waiting;
}

void NicknameChooser::choose()
{
    const std::string& nickname = m_field->text();
    // isValidNickname would refuse an empty name too; testing it first gives it its own message.
    if (nickname.empty()) {
        m_alerts.show(*this, "", kEmpty, {"Ok"});
        return;
    }
    if (!isValidNickname(nickname)) {
        m_alerts.show(*this, "", kInvalid, {"Ok"});
        return;
    }
    // Set before the callback, so that a handler which calls chooseAgain at once has the last
    // word.
    setWaiting(true);
    if (auto run = onChoose)
        run(nickname);
}

} // namespace wk
