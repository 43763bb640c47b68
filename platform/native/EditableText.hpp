#pragma once

#include "platform/core/Timers.hpp"
#include "platform/display/Group.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/native/NativeLook.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;
class KeyboardPanel;

enum class EditPhase { Began, Editing, Submitted, Ended };

struct EditEvent {
    EditPhase phase;
    std::string text;
};

// Whether the text a control starts with is a hint (grey, gone when editing first begins), a placeholder
// (grey, shown whenever the control is empty, focused or not) or a value.
enum class InitialText { Hint, Placeholder, Value };
// What return does in a multi-line box: submit, as in a field, or start a new line (shift+return always does).
enum class ReturnKey { Submits, NewLine };

struct EditableOptions {
    Box frame = {};
    std::string text = {};
    InitialText initial = InitialText::Hint;
    float fontSize = 14;
    Color textColor = look::kInk;
    std::string face = kSystemFont;
    ReturnKey returnKey = ReturnKey::Submits;
};

// What one-line fields and multi-line boxes share: a white rounded box, the text, a blinking caret,
// the keyboard focus and the on-screen keyboard. Text goes in at the caret, which the arrow keys, Home
// and End move (up and down go to the start and the end); backspace and delete remove one UTF-8
// character before or after it. Tab and Shift+Tab move to the next or previous field on show.
class EditableText : public Group {
public:
    ~EditableText() override;

    // began (the control took the keyboard), editing (the text changed), submitted (return), ended.
    std::function<void(const EditEvent&)> onEdit;

    const std::string& text() const { return m_text; }
    // Replaces the text without an editing event; the text stops being a hint. A one-line field takes
    // line breaks as spaces, as when they are typed.
    void setText(std::string text);
    Color textColor() const { return m_color; }
    bool isHint() const { return m_isHint; }

    void takeFocus();
    void dropFocus();
    bool hasFocus() const;

    Size size() const override { return {m_frame.width, m_frame.height}; }

protected:
    enum class Lines { One, Many };
    EditableText(Engine& engine, EditableOptions options, Lines lines);

private:
    void layout();
    bool key(const KeyEvent& event);
    void type(const std::string& utf8);
    void backspace();
    void deleteForward();
    std::size_t previousCharacter(std::size_t at) const;
    std::size_t nextCharacter(std::size_t at) const;
    void moveCaret(std::size_t at);
    void focusNeighbour(int step);
    void emit(EditPhase phase);
    void focusLost();
    void startBlink();

    Engine& m_engine;
    Lines m_lines;
    ReturnKey m_returnKey;
    Box m_frame;
    Group* m_clip = nullptr;
    Text* m_shown = nullptr;
    Rect* m_caret = nullptr;
    std::string m_text;
    std::string m_placeholder;
    // A byte offset into the text, always at the start of a character.
    std::size_t m_caretAt = 0;
    Color m_color;
    bool m_isHint;
    bool m_focused = false;
    TimerId m_blink = 0;
    WeakRef<KeyboardPanel> m_keyboard;
};

} // namespace wk
