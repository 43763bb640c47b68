#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"

#include <functional>
#include <optional>
#include <string>

namespace wk {

class Engine;

// The pictures of a button; without a disabled picture a disabled button shows its normal one dimmed.
struct ButtonLook {
    ImageSource normal;
    ImageSource pressed;
    std::optional<ImageSource> disabled = std::nullopt;
    // Draws the pictures at this size instead of their own.
    std::optional<Size> size = std::nullopt;
};

struct ButtonLabel {
    std::string text;
    TextStyle style = {};
    // The label's colour while the finger is on the button; its normal colour when omitted.
    std::optional<Color> pressedColor = std::nullopt;
};

// A picture button: shows its pressed form while the finger is on it, and taps when the finger lifts on it.
// A disabled button swallows touches and does nothing.
class Button : public Group {
public:
    static constexpr float kDisabledAlpha = 0.4f;

    Button(Engine& engine, ButtonLook look, std::optional<ButtonLabel> label = std::nullopt);

    // The finger landed on the button.
    std::function<void()> onPress;
    // The finger lifted, on the button or off it.
    std::function<void()> onRelease;
    // The finger lifted on the button.
    std::function<void()> onTap;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isPressed() const { return m_pressed; }
    Text* label() const { return m_label; }
    void setLabel(std::string text);

private:
    void showState();

    Image* m_normal = nullptr;
    Image* m_pressedImage = nullptr;
    Image* m_disabledImage = nullptr;
    Text* m_label = nullptr;
    std::optional<ButtonLabel> m_labelStyle;
    bool m_enabled = true;
    bool m_pressed = false;
};

} // namespace wk
