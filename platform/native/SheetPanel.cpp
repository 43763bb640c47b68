/*
 * Builds a modal sheet out of display objects and moves it in and out of view. open() leaves it
 * below the screen, so the caller can fill body() and set the handlers before present() slides it
 * up. dismiss() runs the slide the other way, and the sheet leaves its parent when that ends. A
 * dismissed sheet stays dismissed.
 */
#include "platform/native/SheetPanel.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"

namespace wk {

SheetPanel& SheetPanel::open(Engine& engine, std::string title, std::string leftLabel, std::string rightLabel)
{
    return engine.overlay().add<SheetPanel>(engine, std::move(title), std::move(leftLabel), std::move(rightLabel));
}

SheetPanel::SheetPanel(Engine& engine, std::string title, std::string leftLabel, std::string rightLabel)
    : m_engine(engine)
{
    float w = width();
    float h = engine.display().contentHeight;
    auto& background = add<Rect>(w, h, look::kGround);
    // The sheet is modal: nothing beneath it can be touched.
    background.onTouch = [](const TouchEvent&) { return true; };
    background.onTap = [](const TapEvent&) { return true; };
    auto& status = add<Rect>(w, kTop, Color::rgb(0x000000));
    status.hitTestable = false;
    auto& bar = add<Rect>(w, kBarHeight, Color{});
    bar.gradient = Gradient{look::kRaisedTop, look::kRaisedBottom};
    bar.y = kTop;
    auto& edge = add<Rect>(w, 1, look::kPanelEdge);
    edge.y = kTop + kBarHeight - 1;
    auto& heading = add<Text>(engine.fonts(), std::move(title),
                              TextStyle{{kSystemFontBold, 17}, look::kText, 180, TextAlign::Center});
    heading.setPosition((w - 180) / 2, kTop + (kBarHeight - heading.height()) / 2);

    m_body = &add<Group>();
    m_body->y = kTop + kBarHeight;
    // Content taller than the body is cut off at its edges instead of drawing over the title bar.
    m_body->clip = Box{0, 0, w, bodyHeight()};

    if (!leftLabel.empty())
        addBarButton(leftLabel, false, false);
    if (!rightLabel.empty())
        addBarButton(rightLabel, true, true);
    // The sheet starts one screen height down, just out of sight, which is where present() begins
    // its slide.
    y = h;
}

float SheetPanel::width() const { return m_engine.display().contentWidth; }

float SheetPanel::bodyHeight() const { return m_engine.display().contentHeight - kTop - kBarHeight; }

Text& SheetPanel::addBarButton(const std::string& label, bool rightSide, bool emphasised)
{
    auto& button = add<Group>();
    auto& text = button.add<Text>(m_engine.fonts(), label,
                                  TextStyle{{emphasised ? kSystemFontBold : kSystemFont, 16}, look::kAccentLight});
    // The touch area adds 12 on each side of the label. A label 50 wide gets 74, and on the right
    // of a 320-wide screen it starts at 320 - 74 - 2 = 244.
    float touchWidth = text.width() + 24;
    auto& area = button.add<Rect>(touchWidth, kBarHeight, Color{0, 0, 0, 0});
    button.toBack(area);
    text.setPosition(12, (kBarHeight - text.height()) / 2);
    button.setPosition(rightSide ? width() - touchWidth - 2 : 2, kTop);
    // Only the left button takes the back key, so a sheet without a left label has no back action
    // of its own.
    if (!rightSide)
        button.onBackKey = [this] {
            if (auto action = onLeft; action && !m_dismissed)
                action();
        };
    makePressable(button, m_engine.input(),
                  {.onPress = [&text] { text.alpha = 0.4f; },
                   .onHover = [&text](bool over) { text.alpha = over ? 0.4f : 1.0f; },
                   .onRelease = [&text] { text.alpha = 1; },
                   .onTap =
                       [this, rightSide] {
                           // The handler is looked up at the tap, so it can be set after the sheet
                           // is built. It runs from a copy, so it may replace the member while
                           // running.
                           auto action = rightSide ? onRight : onLeft;
                           if (action && !m_dismissed)
                               action();
                       }});
    return text;
}

void SheetPanel::present()
{
    if (parent())
        parent()->toFront(*this);
    TransitionSpec up;
    up.y = 0;
    up.durationMs = kSlideMs;
    up.easing = Easing::OutQuad;
    m_engine.animator().start(*this, std::move(up));
}

void SheetPanel::dismiss()
{
    // A second call must not start the slide again, as its end removes the sheet.
    if (m_dismissed)
        return;
    m_dismissed = true;
    hitTestable = false;
    // A slide up that is still running would go on moving y against the slide down.
    m_engine.animator().cancelAll(*this);
    TransitionSpec down;
    down.y = m_engine.display().contentHeight;
    down.durationMs = kSlideMs;
    down.easing = Easing::InOutQuad;
    // The sheet goes after the event that finished its slide.
    down.onComplete = [this] {
        // The sheet may have been taken out of its parent during the slide; then there is nothing
        // left to remove.
        if (parent())
            m_engine.destroyLater(parent()->take(*this));
    };
    m_engine.animator().start(*this, std::move(down));
}

} // namespace wk
