#include "platform/native/EditableText.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/native/KeyboardPanel.hpp"
#include "platform/widgets/Pressable.hpp"

#include <algorithm>

namespace wk {
namespace {

constexpr float kInset = 6;
constexpr double kBlinkMs = 530;

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

} // namespace

EditableText::EditableText(Engine& engine, EditableOptions options, Lines lines)
    : m_engine(engine)
    , m_lines(lines)
    , m_returnKey(options.returnKey)
    , m_frame(options.frame)
    , m_text(options.initial == InitialText::Placeholder ? std::string() : std::move(options.text))
    , m_placeholder(options.initial == InitialText::Placeholder ? std::move(options.text) : std::string())
    , m_color(options.textColor)
    , m_isHint(options.initial == InitialText::Hint && !m_text.empty())
{
    setPosition(m_frame.x, m_frame.y);
    auto& box = add<Rect>(m_frame.width, m_frame.height, look::kCornerRadius, look::kFieldFill);
    box.strokeColor = look::kFieldEdge;
    m_clip = &add<Group>();
    m_clip->clip = Box{kInset - 2, 2, m_frame.width - 2 * kInset + 4, m_frame.height - 4};
    float wrap = lines == Lines::Many ? m_frame.width - 2 * kInset : 0;
    m_shown = &m_clip->add<Text>(engine.fonts(), "", TextStyle{{options.face, options.fontSize}, m_color, wrap});
    m_caret = &m_clip->add<Rect>(2, engine.fonts().lineHeight({options.face, options.fontSize}), look::kAccent);
    m_caret->visible = false;
    if (m_lines == Lines::One)
        std::replace_if(m_text.begin(), m_text.end(), isLineBreak, ' ');
    makePressable(*this, engine.input(), {.onTap = [this] { takeFocus(); }});
    onTextInput = [this](const std::string& utf8) { type(utf8); };
    onKey = [this](const KeyEvent& event) {
        if (event.key == Key::Backspace) {
            backspace();
            return true;
        }
        if (event.key == Key::Return) {
            if (m_lines == Lines::Many && (event.shift || m_returnKey == ReturnKey::NewLine))
                type("\n");
            else
                emit(EditPhase::Submitted);
            return true;
        }
        return false;
    };
    layout();
}

EditableText::~EditableText()
{
    // The engine may be taking the overlay down already, so the keyboard is only reached through its handle.
    if (m_focused && m_engine.input().keyboardFocus() == this) {
        m_engine.input().setKeyboardFocus(nullptr);
        if (KeyboardPanel* keyboard = m_keyboard.get())
            keyboard->hide();
    }
}

void EditableText::setText(std::string text)
{
    if (m_lines == Lines::One)
        std::replace_if(text.begin(), text.end(), isLineBreak, ' ');
    m_text = std::move(text);
    m_isHint = false;
    layout();
}

bool EditableText::hasFocus() const { return m_focused && m_engine.input().keyboardFocus() == this; }

void EditableText::takeFocus()
{
    if (hasFocus())
        return;
    auto& input = m_engine.input();
    if (auto* previous = dynamic_cast<EditableText*>(input.keyboardFocus()))
        previous->focusLost();
    input.setKeyboardFocus(this);
    m_focused = true;
    if (m_isHint) {
        m_isHint = false;
        m_text.clear();
    }
    KeyboardPanel& keyboard = KeyboardPanel::of(m_engine);
    m_keyboard = WeakRef<KeyboardPanel>(keyboard);
    keyboard.show();
    startBlink();
    layout();
    emit(EditPhase::Began);
}

void EditableText::dropFocus()
{
    if (!hasFocus())
        return;
    m_engine.input().setKeyboardFocus(nullptr);
    if (KeyboardPanel* keyboard = m_keyboard.get())
        keyboard->hide();
    focusLost();
}

void EditableText::focusLost()
{
    m_focused = false;
    if (m_blink)
        m_engine.timers().cancel(m_blink);
    m_blink = 0;
    layout();
    emit(EditPhase::Ended);
}

void EditableText::startBlink()
{
    if (m_blink)
        m_engine.timers().cancel(m_blink);
    m_caret->alpha = 1;
    m_blink = m_engine.timers().every(*this, kBlinkMs, Timers::kEndless,
                                      [this] { m_caret->alpha = m_caret->alpha > 0 ? 0.0f : 1.0f; });
}

void EditableText::type(const std::string& utf8)
{
    if (!hasFocus() || utf8.empty())
        return;
    std::string piece = utf8;
    // One line holds no line breaks; typed or pasted ones become spaces.
    if (m_lines == Lines::One)
        std::replace_if(piece.begin(), piece.end(), isLineBreak, ' ');
    m_text += piece;
    m_caret->alpha = 1;
    layout();
    emit(EditPhase::Editing);
}

void EditableText::backspace()
{
    if (!hasFocus() || m_text.empty())
        return;
    // Continuation bytes of a UTF-8 character are 10xxxxxx; drop them with their lead byte.
    std::size_t end = m_text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        --end;
    m_text.erase(end);
    m_caret->alpha = 1;
    layout();
    emit(EditPhase::Editing);
}

void EditableText::emit(EditPhase phase)
{
    if (auto listener = onEdit)
        listener(EditEvent{phase, m_text});
}

void EditableText::layout()
{
    bool placeholder = m_text.empty() && !m_placeholder.empty();
    Color color = m_isHint || placeholder ? look::kHint : m_color;
    TextStyle style = m_shown->style();
    style.color = color;
    m_shown->setStyle(style);
    m_shown->setText(placeholder ? m_placeholder : m_text);
    m_caret->visible = hasFocus();

    auto& fonts = m_engine.fonts();
    float lineHeight = fonts.lineHeight(style.font);
    const auto& lines = m_shown->lines();
    std::string last = lines.empty() || placeholder ? std::string() : lines.back();
    // A trailing break starts a new, empty line for the caret.
    bool freshLine = !m_text.empty() && m_text.back() == '\n';
    float caretX = freshLine ? 0 : fonts.measureWidth(style.font, last);
    float caretLine = lines.empty() || placeholder ? 0 : static_cast<float>(lines.size() - 1) + (freshLine ? 1 : 0);
    float innerWidth = m_frame.width - 2 * kInset;
    if (m_lines == Lines::One) {
        float top = (m_frame.height - lineHeight) / 2;
        // A long line scrolls left so that its end, where typing happens, stays in sight.
        float shift = hasFocus() ? std::max(0.0f, caretX + 3 - innerWidth) : 0;
        m_shown->setPosition(kInset - shift, top);
        m_caret->setPosition(kInset - shift + caretX, top);
    } else {
        // Scrolled to the caret while editing; otherwise the text is read from its start.
        float caretBottom = (caretLine + 1) * lineHeight;
        float shift = hasFocus() ? std::max(0.0f, caretBottom - (m_frame.height - 2 * kInset)) : 0;
        m_shown->setPosition(kInset, kInset - shift);
        m_caret->setPosition(kInset + std::min(caretX, innerWidth - 2), kInset - shift + caretLine * lineHeight);
    }
}

} // namespace wk
