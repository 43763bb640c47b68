#pragma once

#include "platform/core/Timers.hpp"
#include "platform/display/Group.hpp"

#include <string>

namespace wk {

class Engine;
class Text;

enum class ConnectionHint { No, AfterTenSeconds };

// What a control that waits for the service shows: the spinning activity animation with a text under it, centred on a
// point. With a connection hint, "(Make sure you have an internet connection)" appears under the text on the tenth
// second of waiting.
class WaitingLook : public Group {
public:
    static constexpr const char* kHint = "(Make sure you have an internet connection)";
    static constexpr int kHintTick = 10;

    WaitingLook(Engine& engine, std::string text, Point centre, float width, ConnectionHint hint = ConnectionHint::No);

    // The wait was given up: the hint no longer comes.
    void stopHint();

private:
    Engine& m_engine;
    Text* m_hint = nullptr;
    int m_ticks = 0;
    TimerId m_hintTimer = 0;
};

} // namespace wk
