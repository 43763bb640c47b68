#pragma once

#include "platform/display/Group.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"

#include <string>
#include <vector>

namespace wk {

class Engine;

// The on-screen keyboard at the bottom of the screen, shown while a text control has the keyboard focus.
// Its keys type through the input dispatcher, exactly as the physical keyboard does.
class KeyboardPanel : public Group {
public:
    static constexpr float kHeight = 216;
    static constexpr double kSlideMs = 250;

    // The engine's one keyboard, made in the overlay the first time it is needed.
    static KeyboardPanel& of(Engine& engine);

    explicit KeyboardPanel(Engine& engine);

    void show();
    void hide();
    bool isShown() const { return m_shown; }
    // The top edge of the keyboard once it is up.
    float restingY() const;

    enum class Layer { Letters, Numbers };
    Layer layer() const { return m_layer; }

private:
    struct KeySpec {
        std::string label;
        std::string typed;
        enum class Kind { Character, Shift, Backspace, Layer, Space, Return } kind;
        float width;
    };
    void build();
    void addKey(const KeySpec& key, float keyX, float keyY);
    void press(const KeySpec& key);

    Engine& m_engine;
    Group* m_keys = nullptr;
    Layer m_layer = Layer::Letters;
    bool m_shift = false;
    bool m_shown = false;
};

} // namespace wk
