/*
 * Keeps the pictures and the optional label as children, and derives their visibility, alpha and
 * colour from two flags, m_pressed and m_enabled. makePressable() turns touches into callbacks
 * that update m_pressed, call showState() and then run the owner's handler. The constructor
 * afterwards wraps the touch handler installed there, so that a disabled button can swallow
 * touches before they reach it.
 */
#include "platform/widgets/Button.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/widgets/Pressable.hpp"

namespace wk {

Button::Button(Engine& engine, ButtonLook look, std::optional<ButtonLabel> label)
    : m_labelStyle(std::move(label))
{
    m_normal = &add<Image>(engine.images(), look.normal, look.size);
    m_pressedImage = &add<Image>(engine.images(), look.pressed, look.size);
    if (look.disabled)
        m_disabledImage = &add<Image>(engine.images(), *look.disabled, look.size);
    if (m_labelStyle) {
        m_label = &add<Text>(engine.fonts(), m_labelStyle->text, m_labelStyle->style);
        // The text is already set; this call is for the centring, which needs m_normal to exist.
        setLabel(m_labelStyle->text);
    }
    showState();

    makePressable(*this, engine.input(),
                  {.onPress =
                       [this] {
                           m_pressed = true;
                           showState();
                           if (auto press = onPress)
                               press();
                       },
                   .onHover =
                       [this](bool over) {
                           m_pressed = over;
                           showState();
                       },
                   .onRelease =
                       [this] {
                           m_pressed = false;
                           showState();
                           if (auto release = onRelease)
                               release();
                       },
                   .onTap =
                       [this] {
                           // onRelease has already run for the same lift, so a release handler
                           // that disables the button also cancels its tap.
                           if (auto tap = onTap; tap && m_enabled)
                               tap();
                       }});
    // Copied first, because the new lambda takes the place of onTouch and would otherwise call
    // itself.
    auto pressable = onTouch;
    onTouch = [this, pressable](const TouchEvent& event) {
        if (!m_enabled && !m_pressed)
            return true;
        return pressable(event);
    };
}

void Button::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_pressed = false;
    showState();
}

void Button::setLabel(std::string text)
{
    if (!m_label)
        return;
    m_label->setText(std::move(text));
    // The label sits in the middle of the picture.
    Size picture = m_normal->size();
    m_label->setPosition((picture.width - m_label->width()) / 2, (picture.height - m_label->height()) / 2);
}

void Button::showState()
{
    // A pressed picture that is not loaded leaves the normal one showing instead of an empty
    // button.
    bool pressedLook = m_pressed && m_enabled && m_pressedImage->isLoaded();
    bool disabledLook = !m_enabled && m_disabledImage;
    m_normal->visible = !pressedLook && !disabledLook;
    m_normal->alpha = m_enabled || m_disabledImage ? 1.0f : kDisabledAlpha;
    m_pressedImage->visible = pressedLook;
    if (m_disabledImage)
        m_disabledImage->visible = disabledLook;
    if (m_label) {
        Color color = m_labelStyle->style.color;
        // The label follows m_pressed alone, so a press still shows in its colour when the pressed
        // picture is not loaded.
        if (m_pressed && m_labelStyle->pressedColor)
            color = *m_labelStyle->pressedColor;
        m_label->setColor(color);
        m_label->alpha = m_enabled ? 1.0f : kDisabledAlpha;
    }
}

} // namespace wk
