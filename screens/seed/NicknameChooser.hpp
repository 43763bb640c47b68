#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace wk {

class Alerts;
class Button;
class Engine;
class TextField;

// Drawn over the whole page when the device has no nickname yet: a dark layer that swallows every touch, "Choose a
// nickname", a field cut to 20 bytes while typing, and the choose and cancel buttons. It checks the typed name itself;
// a name of ASCII letters and digits goes to onChoose, and the chooser waits (its choose button covered) until it is
// told the outcome.
class NicknameChooser : public Group {
public:
    static constexpr std::size_t kMaxNicknameBytes = 20;
    static constexpr Color kShade{0, 0, 0, 220};
    static constexpr const char* kTitle = "Choose a nickname";
    static constexpr const char* kEmpty = "Please fill in a nickname";
    static constexpr const char* kInvalid = "Invalid nickname";
    static constexpr const char* kRule = "Letters and digits only, 1 to 20 of them";

    NicknameChooser(Engine& engine, Alerts& alerts);

    std::function<void(const std::string& nickname)> onChoose;
    std::function<void()> onCancel;

    // Gives the name field the keyboard.
    void focus();
    // Shows the choose button again, for another try.
    void chooseAgain();

private:
    void choose();
    void setWaiting(bool waiting);

    Engine& m_engine;
    Alerts& m_alerts;
    TextField* m_field = nullptr;
    Button* m_choose = nullptr;
    Group* m_waiting = nullptr;
};

// Only ASCII letters and digits, at least one.
bool isValidNickname(std::string_view nickname);

} // namespace wk
