#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Text.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

// A full-screen sheet that slides up over everything, with a title bar holding a text button at each
// side (a side without a label has none). The native mail, picker and log-in screens are built on it.
class SheetPanel : public Group {
public:
    static constexpr float kBarHeight = 44;
    static constexpr float kTop = 20; // under the status bar
    static constexpr double kSlideMs = 300;

    SheetPanel(Engine& engine, std::string title, std::string leftLabel, std::string rightLabel);

    std::function<void()> onLeft;
    std::function<void()> onRight;

    // The area under the title bar, from y 0 to bodyHeight().
    Group& body() { return *m_body; }
    float bodyHeight() const;
    float width() const;

    // Slides up from the bottom of the screen.
    void present();
    // Slides down and then takes itself out of the overlay; its buttons no longer act.
    void dismiss();

    // Makes a sheet in the engine's overlay.
    static SheetPanel& open(Engine& engine, std::string title, std::string leftLabel, std::string rightLabel);

private:
    Text& addBarButton(const std::string& label, bool rightSide, bool emphasised);

    Engine& m_engine;
    Group* m_body = nullptr;
    bool m_dismissed = false;
};

} // namespace wk
