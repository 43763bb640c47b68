/*
 * Builds and closes modal alert panels on the engine's overlay, one at a time. show() puts an
 * alert in m_queue, and showNext() draws the one at the front, which stays in the queue while it
 * is on show. A button, the back key and close() all end in finish(), which takes the alert out,
 * hides its panel, reports the result and shows the next. m_shown and m_panel are set and cleared
 * together and tell whether a panel is up.
 */
#include "platform/native/Alerts.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"

#include <algorithm>

namespace wk {
namespace {

constexpr float kPanelWidth = 270;
constexpr float kPadding = 16;
constexpr float kButtonHeight = 44;
constexpr float kTextWidth = kPanelWidth - 2 * kPadding;

// One button of the panel: a full-width strip whose label is a Text, so it can be found by its words.
Group& addButton(Engine& engine, Group& panel, const std::string& label, Box box, bool emphasised,
                 std::function<void()> onTap)
{
    auto& button = panel.add<Group>();
    button.setPosition(box.x, box.y);
    auto& highlight = button.add<Rect>(box.width, box.height, Color::rgb(0x3D8EF0, 70));
    highlight.visible = false;
    FontSpec font{emphasised ? kSystemFontBold : kSystemFont, 16};
    auto& text =
        button.add<Text>(engine.fonts(), label, TextStyle{font, look::kAccentLight, box.width - 8, TextAlign::Center});
    // The label is 8 points narrower than the strip, so 4 on the left leaves 4 on the right: in a
    // strip of 270 the text gets 262.
    text.setPosition(4, (box.height - text.height()) / 2);
    makePressable(button, engine.input(),
                  {.onPress = [&highlight] { highlight.visible = true; },
                   .onHover = [&highlight](bool over) { highlight.visible = over; },
                   .onRelease = [&highlight] { highlight.visible = false; },
                   .onTap = std::move(onTap)});
    return button;
}

} // namespace

// The queue's callback receives an alert whose owner has gone. One still waiting has no panel, so
// nothing more is needed; for the one on show the panel is hidden and the next alert takes its
// turn.
Alerts::Alerts(Engine& engine)
    : m_engine(engine)
    , m_queue([this](AlertId id, Pending&) {
        if (id != m_shown)
            return;
        hidePanel();
        showNext();
    })
{}

Alerts::~Alerts()
{
    // The buttons' callbacks hold this object, so the panel must not stay in the overlay after it.
    if (Group* panel = m_panel.get())
        panel->parent()->remove(*panel);
}

AlertId Alerts::show(Owner& owner, std::string title, std::string message, std::vector<std::string> buttons,
                     std::function<void(AlertResult)> onClose)
{
    AlertId id =
        m_queue.add(owner, Pending{std::move(title), std::move(message), std::move(buttons), std::move(onClose)});
    if (!m_panel)
        showNext();
    return id;
}

bool Alerts::isShowing() const { return static_cast<bool>(m_panel); }

// The alert on show is still in m_queue, so it is subtracted: three alerts with one on show give
// 2.
std::size_t Alerts::queuedCount() const { return m_queue.size() - (m_panel ? 1 : 0); }

void Alerts::close(AlertId id) { finish(id, AlertResult{}); }

void Alerts::showNext()
{
    if (m_queue.empty())
        return;
    AlertId id = m_queue.begin()->first;
    const Pending& alert = m_queue.begin()->second.entry;
    m_shown = id;

    auto& layer = m_engine.overlay().add<Group>();
    m_panel = WeakRef<Group>(layer);
    // Modal: the dimming backdrop takes every touch that misses the panel.
    auto& backdrop = layer.add<Rect>(look::kScreenWidth, look::kScreenHeight, look::kDim);
    backdrop.onTouch = [](const TouchEvent&) { return true; };
    backdrop.onTap = [](const TapEvent&) { return true; };

    auto& panel = layer.add<Group>();
    // Added first so that it lies behind the text and buttons. Its height starts at 0 and is set
    // at the end, once y has passed all the content.
    auto& background = panel.add<Rect>(kPanelWidth, 0, look::kPanelRadius, look::kPanel);
    background.strokeColor = look::kPanelEdge;

    float y = kPadding + 4;
    if (!alert.title.empty()) {
        auto& title = panel.add<Text>(m_engine.fonts(), alert.title,
                                      TextStyle{{kSystemFontBold, 17}, look::kText, kTextWidth, TextAlign::Center});
        title.setPosition(kPadding, y);
        y += title.height() + 6;
    }
    if (!alert.message.empty()) {
        auto& message = panel.add<Text>(m_engine.fonts(), alert.message,
                                        TextStyle{{kSystemFont, 14}, look::kText, kTextWidth, TextAlign::Center});
        message.setPosition(kPadding, y);
        y += message.height();
    }
    y += kPadding + 2;

    const auto& labels = alert.buttons;
    // Measured in the bold font because the last of several buttons is bold. Half the panel is 135
    // points, so two buttons share a row only if each label is at most 119 wide; otherwise they
    // are stacked, 44 points each.
    auto labelFits = [&](float width) {
        return std::all_of(labels.begin(), labels.end(), [&](const std::string& label) {
            return m_engine.fonts().measureWidth({kSystemFontBold, 16}, label) <= width - 16;
        });
    };
    bool sideBySide = labels.size() == 2 && labelFits(kPanelWidth / 2);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto place = static_cast<float>(i);
        Box box = sideBySide ? Box{place * kPanelWidth / 2, y, kPanelWidth / 2, kButtonHeight}
                             : Box{0, y + place * kButtonHeight, kPanelWidth, kButtonHeight};
        auto& line = panel.add<Rect>(box.width, 1, look::kSeparator);
        line.setPosition(box.x, box.y);
        if (sideBySide && i == 1) {
            auto& divider = panel.add<Rect>(1, kButtonHeight, look::kSeparator);
            divider.setPosition(box.x, box.y);
        }
        bool emphasised = labels.size() > 1 && i == labels.size() - 1;
        int index = static_cast<int>(i);
        // Captures the id and index by value, as the references to the queued alert are gone by
        // the time a button is pressed. A second press is harmless: finish() no longer finds the
        // id.
        auto press = [this, id, index] { finish(id, AlertResult{index}); };
        auto& button = addButton(m_engine, panel, labels[i], box, emphasised, press);
        // The first button is the one that cancels (or, alone, the one that closes).
        if (i == 0)
            button.onBackKey = press;
    }
    float buttonsHeight = labels.empty() ? 0 : kButtonHeight * (sideBySide ? 1 : static_cast<float>(labels.size()));
    background.height = y + buttonsHeight;
    // Centred on the screen, but a tall panel starts no higher than 10 points from the top.
    panel.setPosition((look::kScreenWidth - kPanelWidth) / 2,
                      std::max(10.0f, (look::kScreenHeight - background.height) / 2));
}

void Alerts::hidePanel()
{
    m_shown = 0;
    Group* layer = m_panel.get();
    // Cleared at once, so isShowing() is false and another alert can be shown while the old layer
    // still waits to be destroyed.
    m_panel.reset();
    // The panel may be running the tap that closes it, so it goes after this event.
    if (layer && layer->parent())
        m_engine.destroyLater(layer->parent()->take(*layer));
}

// The alert leaves the queue before onClose runs, so it can be closed only once, and closing one
// that is still waiting leaves the panel on show alone.
void Alerts::finish(AlertId id, AlertResult result)
{
    auto alert = m_queue.take(id);
    if (!alert)
        return;
    if (id == m_shown)
        hidePanel();
    if (alert->onClose)
        alert->onClose(result);
    // onClose may itself have called show(), which already put up a panel. If B was waiting and
    // the callback adds C, that call shows B, and this check keeps a second panel from being laid
    // over it.
    if (!m_panel)
        showNext();
}

} // namespace wk
