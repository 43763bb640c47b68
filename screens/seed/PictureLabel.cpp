#include "screens/seed/PictureLabel.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"

namespace wk {

namespace {

constexpr float kPadX = 4;
constexpr float kPadY = 1;
constexpr float kRadius = 4;
// Dark enough for white text over a white picture, light enough to leave the picture seen through it.
constexpr Color kPill{0, 0, 0, 110};

} // namespace

PictureLabel::PictureLabel(Engine& engine, Look look, Point corner, Point anchor)
    : m_corner(corner)
    , m_anchor(anchor)
{
    hitTestable = false;
    m_pill = &add<Rect>(0, 0, kRadius, kPill);
    m_shadow = &add<Text>(engine.fonts(), "", TextStyle{look.text.font, look.shadow});
    m_text = &add<Text>(engine.fonts(), "", look.text);
    for (DisplayObject* part : {static_cast<DisplayObject*>(m_pill), static_cast<DisplayObject*>(m_shadow),
                                static_cast<DisplayObject*>(m_text)})
        part->hitTestable = false;
    m_shadow->setPosition(kPadX, kPadY + 1);
    m_text->setPosition(kPadX, kPadY);
}

void PictureLabel::setText(std::string text)
{
    m_shadow->setText(text);
    m_text->setText(std::move(text));
    fit();
}

void PictureLabel::fit()
{
    // An empty text shows no pill either.
    bool empty = m_text->text().empty();
    m_pill->width = empty ? 0 : m_text->width() + 2 * kPadX;
    m_pill->height = empty ? 0 : m_text->height() + 2 * kPadY + 1;
    setPosition(m_corner.x - m_anchor.x * m_pill->width, m_corner.y - m_anchor.y * m_pill->height);
}

} // namespace wk
