#pragma once

#include "platform/core/Timers.hpp"
#include "platform/display/FontLibrary.hpp"
#include "platform/display/Geometry.hpp"
#include "platform/display/Group.hpp"
#include "platform/native/NativeLook.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;
class Text;

enum class ConnectionHint { No, AfterTenSeconds };

// How the text and the hint under the spinner look; screens that wait in their own style pass theirs.
struct WaitingStyle {
    FontSpec textFont{kSystemFont, 14};
    Color textColor = look::kText;
    float textAlpha = 1;
    FontSpec hintFont{kSystemFont, 12};
    Color hintColor = Color::rgb(0x8B97A6);
};

// What a control that waits for the service shows: the spinning activity animation with a text under it, centred on a
// point. With a connection hint, "(Make sure you have an internet connection)" appears under the text on the tenth
// second of waiting.
class WaitingLook : public Group {
public:
    static constexpr const char* kHint = "(Make sure you have an internet connection)";
    static constexpr const char* kTryAgain = "Tap to try again";
    static constexpr int kHintTick = 10;

    WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint = ConnectionHint::No);
    WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint,
                const WaitingStyle& style);

    // The wait was given up: the hint no longer comes.
    void stopHint();
    // The wait failed: at once the spinner stops, the text becomes `failed` and, with the hint, "Tap to try
    // again" shows. A tap puts the waiting look back, hint timing included, and calls retry.
    void offerRetry(std::function<void()> retry, std::string failed);

private:
    void startHintTimer();
    void retryTapped();

    Engine& m_engine;
    float m_width;
    std::string m_waitingText;
    DisplayObject* m_spinner = nullptr;
    Text* m_label = nullptr;
    Text* m_hint = nullptr;
    Text* m_retry = nullptr;
    std::function<void()> m_onRetry;
    int m_ticks = 0;
    TimerId m_hintTimer = 0;
};

} // namespace wk
