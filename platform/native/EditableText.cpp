/*
 * Implements a text field or box that draws its own text and caret and takes typing through the
 * input dispatcher's keyboard focus. m_text holds UTF-8, and m_caretAt is a byte offset into it
 * that has to stay on a character boundary. Typing and deleting change these two, call layout() to
 * redraw from them, then report through onEdit. Focus is shared between fields: takeFocus() ends
 * the previous field's editing before it starts its own, and the keyboard panel is hidden only
 * when no field takes over.
 */
#include "platform/native/EditableText.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/native/KeyboardPanel.hpp"
#include "platform/widgets/Pressable.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace wk {
namespace {

constexpr float kInset = 6;
constexpr double kBlinkMs = 530;

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

} // namespace

// The initial text plays one of three parts. A placeholder is kept apart, and m_text stays empty.
// A hint is put in m_text, drawn in the hint colour and cleared on the first focus. Any other text
// is ordinary content.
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
    // The clip is 2 points wider than the text area on each side, which leaves room for the caret
    // at the edges. A field of 200 by 30 gets a clip of 192 by 26, starting at (4, 2).
    m_clip->clip = Box{kInset - 2, 2, m_frame.width - 2 * kInset + 4, m_frame.height - 4};
    float wrap = lines == Lines::Many ? m_frame.width - 2 * kInset : 0;
    m_shown = &m_clip->add<Text>(engine.fonts(), "", TextStyle{{options.face, options.fontSize}, m_color, wrap});
    m_caret = &m_clip->add<Rect>(2, engine.fonts().lineHeight({options.face, options.fontSize}), look::kAccent);
    m_caret->visible = false;
    if (m_lines == Lines::One)
        std::replace_if(m_text.begin(), m_text.end(), isLineBreak, ' ');
    makePressable(*this, engine.input(), {.onTap = [this] { takeFocus(); }});
    onTextInput = [this](const std::string& utf8) { type(utf8); };
    onKey = [this](const KeyEvent& event) { return key(event); };
    layout();
}

// Only the field that really holds the focus may clear it and hide the keyboard; another field may
// be using both. No Ended is sent from here.
EditableText::~EditableText()
{
    // The engine may be taking the overlay down already, so the keyboard is only reached through its handle.
    if (m_focused && m_engine.input().keyboardFocus() == this) {
        m_engine.input().setKeyboardFocus(nullptr);
        if (KeyboardPanel* keyboard = m_keyboard.get())
            keyboard->hide();
    }
}

// Returns true for each key it knows, even when nothing changes, so the dispatcher does not treat
// it as a way back. Backspace in an empty field therefore stays in the field.
bool EditableText::key(const KeyEvent& event)
{
    switch (event.key) {
    case Key::Backspace: backspace(); return true;
    case Key::Delete: deleteForward(); return true;
    case Key::Return:
        // A box takes a new line with shift; return alone submits, as in a field.
        if (m_lines == Lines::Many && (event.shift || m_returnKey == ReturnKey::NewLine))
            type("\n");
        else
            emit(EditPhase::Submitted);
        return true;
    case Key::Left: moveCaret(previousCharacter(m_caretAt)); return true;
    case Key::Right: moveCaret(nextCharacter(m_caretAt)); return true;
    case Key::Up:
    case Key::Home: moveCaret(0); return true;
    case Key::Down:
    case Key::End: moveCaret(m_text.size()); return true;
    case Key::Tab: focusNeighbour(event.shift ? -1 : 1); return true;
    case Key::Escape:
        // The screen's back or close control first; where the form hides it under the keyboard, Escape
        // ends the editing as Return does.
        if (!m_engine.input().pressBackControl())
            emit(EditPhase::Submitted);
        return true;
    case Key::Other: break;
    }
    return false;
}

std::size_t EditableText::previousCharacter(std::size_t at) const
{
    if (at == 0)
        return 0;
    // Continuation bytes of a UTF-8 character are 10xxxxxx; step over them to their lead byte.
    --at;
    // For an é, the bytes C3 A9, a caret at 2 steps to 1, finds A9 to be a continuation byte and
    // goes on to 0.
    while (at > 0 && (static_cast<unsigned char>(m_text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

std::size_t EditableText::nextCharacter(std::size_t at) const
{
    if (at >= m_text.size())
        return m_text.size();
    ++at;
    while (at < m_text.size() && (static_cast<unsigned char>(m_text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

void EditableText::moveCaret(std::size_t at)
{
    if (!hasFocus())
        return;
    // Clamped to the text's end. The caret is made opaque so that it can be seen at its new place
    // at once, whatever the blink had reached.
    m_caretAt = std::min(at, m_text.size());
    m_caret->alpha = 1;
    layout();
}

void EditableText::focusNeighbour(int step)
{
    // The fields of a form, in reading order: top to bottom, then left to right.
    DisplayObject* top = this;
    while (top->parent())
        top = top->parent();
    std::vector<EditableText*> fields;
    std::function<void(DisplayObject&)> collect = [&](DisplayObject& object) {
        if (!object.visible || object.alpha <= 0)
            return;
        // A field is taken whole; its own children are not searched.
        if (auto* field = dynamic_cast<EditableText*>(&object)) {
            fields.push_back(field);
            return;
        }
        if (auto* group = dynamic_cast<Group*>(&object))
            for (auto& child : group->children())
                collect(*child);
    };
    collect(*top);
    // Positions are compared on the stage, since fields may sit in different groups. Two at the
    // same place keep their order in the tree.
    std::stable_sort(fields.begin(), fields.end(), [](EditableText* a, EditableText* b) {
        Point pa = a->stagePosition();
        Point pb = b->stagePosition();
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    auto found = std::find(fields.begin(), fields.end(), this);
    // With no other field shown, or with this one hidden, the focus stays where it is.
    if (fields.size() < 2 || found == fields.end())
        return;
    auto count = static_cast<std::ptrdiff_t>(fields.size());
    // The count is added because % of a negative number is negative in C++. With three fields, a
    // step of -1 from the first gives (0 - 1 + 3) % 3 = 2, the last.
    std::ptrdiff_t next = ((found - fields.begin()) + step + count) % count;
    fields[static_cast<std::size_t>(next)]->takeFocus();
}

// Replaces the text from code: the caret goes to the end, a hint counts as replaced, and no edit
// event is sent, so an onEdit listener can call this without setting itself off again.
void EditableText::setText(std::string text)
{
    if (m_lines == Lines::One)
        std::replace_if(text.begin(), text.end(), isLineBreak, ' ');
    m_text = std::move(text);
    m_caretAt = m_text.size();
    m_isHint = false;
    layout();
}

// Both conditions are needed: the dispatcher's focus can be moved without this field being told,
// which leaves m_focused set.
bool EditableText::hasFocus() const { return m_focused && m_engine.input().keyboardFocus() == this; }

void EditableText::takeFocus()
{
    if (hasFocus())
        return;
    auto& input = m_engine.input();
    // The old field sends Ended before this one sends Began. The keyboard is not hidden in
    // between, as focusLost() leaves it alone.
    if (auto* previous = dynamic_cast<EditableText*>(input.keyboardFocus()))
        previous->focusLost();
    input.setKeyboardFocus(this);
    m_focused = true;
    if (m_isHint) {
        m_isHint = false;
        m_text.clear();
    }
    // Text kept from before is carried on at its end.
    m_caretAt = m_text.size();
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
    // The shared focus and keyboard are let go first, so a listener for Ended finds the editing
    // really over.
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
    // A timer left running would toggle the caret as well, and the two together would upset the
    // blink.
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
        std::replace(piece.begin(), piece.end(), '\n', ' ');
    m_text.insert(m_caretAt, piece);
    // Counted in bytes like the offset itself: é typed at 1 moves the caret to 3.
    m_caretAt += piece.size();
    m_caret->alpha = 1;
    layout();
    emit(EditPhase::Editing);
}

void EditableText::backspace()
{
    if (!hasFocus() || m_caretAt == 0)
        return;
    // Removes a whole character, which may be several bytes; taking one byte would leave broken
    // UTF-8.
    std::size_t from = previousCharacter(m_caretAt);
    m_text.erase(from, m_caretAt - from);
    m_caretAt = from;
    m_caret->alpha = 1;
    layout();
    emit(EditPhase::Editing);
}

void EditableText::deleteForward()
{
    if (!hasFocus() || m_caretAt >= m_text.size())
        return;
    // The caret stays put, and the following text moves up to it.
    m_text.erase(m_caretAt, nextCharacter(m_caretAt) - m_caretAt);
    m_caret->alpha = 1;
    layout();
    emit(EditPhase::Editing);
}

void EditableText::emit(EditPhase phase)
{
    // Calls a copy, so the listener may replace onEdit while it runs. Callers emit last, once
    // text, caret and layout agree.
    if (auto listener = onEdit)
        listener(EditEvent{phase, m_text});
}

// Derives the whole picture from the text, the caret offset and the focus, so it has to run after
// a change to any of them.
void EditableText::layout()
{
    bool placeholder = m_text.empty() && !m_placeholder.empty();
    Color color = m_isHint || placeholder ? look::kHint : m_color;
    // Starts from the current style so that the font and wrap width are kept and only the colour
    // changes.
    TextStyle style = m_shown->style();
    style.color = color;
    m_shown->setStyle(style);
    m_shown->setText(placeholder ? m_placeholder : m_text);
    m_caret->visible = hasFocus();

    auto& fonts = m_engine.fonts();
    float lineHeight = fonts.lineHeight(style.font);
    // The caret follows the text before it, wrapped as the whole text is.
    std::string_view before = std::string_view(m_text).substr(0, std::min(m_caretAt, m_text.size()));
    std::vector<std::string> lines = m_lines == Lines::Many ? fonts.wrap(style.font, before, m_frame.width - 2 * kInset)
                                                            : std::vector<std::string>{std::string(before)};
    std::string last = lines.empty() || placeholder ? std::string() : lines.back();
    // A break just before the caret starts a new, empty line for it.
    bool freshLine = !before.empty() && before.back() == '\n';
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
        // With a height of 100 and lines of 20, a caret on the sixth line has its bottom at 120.
        // The shift is 120 - 88 = 32, so that line ends at 94, the lower inset.
        float shift = hasFocus() ? std::max(0.0f, caretBottom - (m_frame.height - 2 * kInset)) : 0;
        m_shown->setPosition(kInset, kInset - shift);
        // The caret is 2 points wide and is held inside the box even when the text before it
        // measures wider than the line.
        m_caret->setPosition(kInset + std::min(caretX, innerWidth - 2), kInset - shift + caretLine * lineHeight);
    }
}

} // namespace wk
