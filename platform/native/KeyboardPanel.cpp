/*
 * Draws a keyboard and turns taps on it into input events. build() lays out the rows for the
 * current layer and shift state through addKey(); a tap reaches press(), which either sends text
 * or a key event to the input dispatcher or changes the state and defers another build(). show()
 * and hide() slide the whole panel between its resting place and the bottom edge of the display,
 * and m_shown tells which of the two was asked for last, even while a slide is running.
 */
#include "platform/native/KeyboardPanel.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"

namespace wk {
namespace {

constexpr float kKeyHeight = 40;
constexpr float kRowPitch = 53;
constexpr float kTopGap = 10;
constexpr float kKeyPitch = 32;
constexpr float kKeyGap = 5;
constexpr Color kBoard = Color::rgb(0x151B23);
constexpr Color kLetterKey = Color::rgb(0x3A4759);
constexpr Color kLetterKeyBottom = Color::rgb(0x2F3A49);
constexpr Color kSpecialKey = Color::rgb(0x242D3A);
constexpr Color kKeyShadow = Color::rgb(0x06090D);
const std::string kSymbolFont = "DejaVu Sans";

TransitionSpec slide(float toY)
{
    TransitionSpec motion;
    motion.y = toY;
    motion.durationMs = KeyboardPanel::kSlideMs;
    motion.easing = Easing::OutQuad;
    return motion;
}

std::string upper(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

// The panel is found by its type among the overlay's children, so no separate pointer has to be
// kept in step with the overlay.
KeyboardPanel& KeyboardPanel::of(Engine& engine)
{
    for (auto& child : engine.overlay().children())
        if (auto* panel = dynamic_cast<KeyboardPanel*>(child.get()))
            return *panel;
    return engine.overlay().add<KeyboardPanel>(engine);
}

KeyboardPanel::KeyboardPanel(Engine& engine)
    : m_engine(engine)
{
    float width = engine.display().contentWidth;
    auto& board = add<Rect>(width, kHeight, kBoard);
    board.gradient = Gradient{Color::rgb(0x1E2631), kBoard};
    // Touches between the keys stay on the keyboard.
    board.onTouch = [](const TouchEvent&) { return true; };
    add<Rect>(width, 1, look::kPanelEdge);
    // The keys have a group of their own, so build() can clear them and leave the board and its
    // edge line in place.
    m_keys = &add<Group>();
    build();
    // Starts just below the display and invisible, so the first show() slides it in from the
    // bottom edge.
    y = engine.display().contentHeight;
    visible = false;
}

float KeyboardPanel::restingY() const { return m_engine.display().contentHeight - kHeight; }

void KeyboardPanel::show()
{
    // Done before the early return, so show() on a keyboard that is already up still raises it
    // above its siblings.
    if (parent())
        parent()->toFront(*this);
    if (m_shown)
        return;
    m_shown = true;
    visible = true;
    // A hide() slide that is still running would otherwise move y against this one.
    m_engine.animator().cancelAll(*this);
    m_engine.animator().start(*this, slide(restingY()));
}

void KeyboardPanel::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_shift = false;
    m_engine.animator().cancelAll(*this);
    TransitionSpec away = slide(m_engine.display().contentHeight);
    // m_shown is read when the slide ends, not when it starts, so a panel asked for again in the
    // meantime stays visible.
    away.onComplete = [this] {
        if (!m_shown)
            visible = false;
    };
    m_engine.animator().start(*this, std::move(away));
}

void KeyboardPanel::build()
{
    m_keys->clear();
    using Kind = KeySpec::Kind;
    // Label and typed text both follow the shift state, so a key types what it shows. The row is
    // split byte by byte, so it must be plain ASCII.
    auto characters = [&](const std::string& row) {
        std::vector<KeySpec> keys;
        for (char c : row) {
            std::string s(1, c);
            std::string shown = m_shift ? upper(s) : s;
            keys.push_back({shown, shown, Kind::Character, kKeyPitch - kKeyGap});
        }
        return keys;
    };
    std::vector<std::vector<KeySpec>> rows;
    if (m_layer == Layer::Letters) {
        rows.push_back(characters("qwertyuiop"));
        rows.push_back(characters("asdfghjkl"));
        auto third = characters("zxcvbnm");
        // The typed text is empty for keys that press() handles by kind alone.
        third.insert(third.begin(), KeySpec{"\xE2\x87\xA7", "", Kind::Shift, 42});
        third.push_back({"\xE2\x8C\xAB", "", Kind::Backspace, 42});
        rows.push_back(third);
        rows.push_back(
            {{"123", "", Kind::Layer, 74}, {"space", " ", Kind::Space, 154}, {"return", "", Kind::Return, 74}});
    } else {
        rows.push_back(characters("1234567890"));
        rows.push_back(characters("-/:;()$&@\""));
        auto third = characters(".,?!'");
        for (auto& key : third)
            key.width = 42;
        // Added after the loop has widened the others, so "#" keeps its 32 and the row comes to
        // 314, close to the 315 of a ten-key row.
        third.insert(third.begin(), KeySpec{"#", "#", Kind::Character, 32});
        third.push_back({"\xE2\x8C\xAB", "", Kind::Backspace, 42});
        rows.push_back(third);
        rows.push_back(
            {{"ABC", "", Kind::Layer, 74}, {"space", " ", Kind::Space, 154}, {"return", "", Kind::Return, 74}});
    }
    float width = m_engine.display().contentWidth;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        float rowWidth = 0;
        for (auto& key : rows[r])
            rowWidth += key.width + kKeyGap;
        // There is no gap after the last key. Ten character keys take 10 * (27 + 5) - 5 = 315, so
        // on a width of 320 the row would start at 2.5.
        rowWidth -= kKeyGap;
        float keyX = (width - rowWidth) / 2;
        for (auto& key : rows[r]) {
            // Rows start at 10, 63, 116 and 169; the last ends at 209, inside the panel's height
            // of 216.
            addKey(key, keyX, kTopGap + kRowPitch * static_cast<float>(r));
            keyX += key.width + kKeyGap;
        }
    }
}

void KeyboardPanel::addKey(const KeySpec& key, float keyX, float keyY)
{
    // Space counts as an ordinary key here, so it gets the lighter face with the gradient.
    bool special = key.kind != KeySpec::Kind::Character && key.kind != KeySpec::Kind::Space;
    auto& cell = m_keys->add<Group>();
    cell.setPosition(keyX, keyY);
    auto& shadow = cell.add<Rect>(key.width, kKeyHeight, 5, kKeyShadow);
    shadow.y = 1.5f;
    auto& face = cell.add<Rect>(key.width, kKeyHeight, 5, special ? kSpecialKey : kLetterKey);
    if (!special)
        face.gradient = Gradient{kLetterKey, kLetterKeyBottom};
    // A shift that is on swaps its colours: the face takes the usual label colour and the label
    // the board's.
    bool shiftOn = key.kind == KeySpec::Kind::Shift && m_shift;
    if (shiftOn)
        face.fill = look::kText;
    // The arrows are drawn from a face that has them; word keys use smaller type.
    bool glyph = key.kind == KeySpec::Kind::Shift || key.kind == KeySpec::Kind::Backspace;
    // size() counts bytes, so the arrows, three bytes each, would pass for words without the glyph
    // test.
    bool word = key.label.size() > 1 && !glyph;
    FontSpec font{glyph ? kSymbolFont : kSystemFont, word ? 14.0f : 20.0f};
    auto& label = cell.add<Text>(m_engine.fonts(), key.label,
                                 TextStyle{font, shiftOn ? kBoard : look::kText, key.width, TextAlign::Center});
    label.setPosition(0, (kKeyHeight - label.height()) / 2);
    // The key belongs to a list local to build(), which is gone by the time of a tap, so the
    // handler keeps its own copy.
    KeySpec copy = key;
    makePressable(cell, m_engine.input(),
                  {.onPress =
                       [&face] {
                           face.gradient = Gradient{look::kAccentLight, look::kAccent};
                       },
                   .onRelease =
                       [&face, special, shiftOn] {
                           // Special keys have no gradient at rest; the pressed one must go or it
                           // would stay over their fill.
                           face.gradient.reset();
                           if (!special)
                               face.gradient = Gradient{kLetterKey, kLetterKeyBottom};
                           face.fill = shiftOn ? look::kText : special ? kSpecialKey : kLetterKey;
                       },
                   .onTap = [this, copy] { press(copy); }});
}

void KeyboardPanel::press(const KeySpec& key)
{
    auto& input = m_engine.input();
    using Kind = KeySpec::Kind;
    // Keys that change the layout rebuild it after this touch, as their own key is still in use.
    auto rebuild = [this] { m_engine.defer(*this, [this] { build(); }); };
    switch (key.kind) {
    case Kind::Character:
    case Kind::Space:
        input.textInput(key.typed);
        // Shift lasts for one character or space: after "Q" the next tap on that key types "q".
        // Without shift the layout is unchanged and no rebuild is needed.
        if (m_shift) {
            m_shift = false;
            rebuild();
        }
        break;
    case Kind::Shift:
        m_shift = !m_shift;
        rebuild();
        break;
    case Kind::Layer:
        m_layer = m_layer == Layer::Letters ? Layer::Numbers : Layer::Letters;
        // Switching layers drops shift, so coming back to the letters starts in lower case.
        m_shift = false;
        rebuild();
        break;
    case Kind::Backspace: input.key(KeyEvent{wk::Key::Backspace}); break;
    case Kind::Return: input.key(KeyEvent{wk::Key::Return}); break;
    }
}

} // namespace wk
