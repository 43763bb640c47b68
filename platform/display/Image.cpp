/*
 * Shows one picture, using the file and natural size that the constructor gets from the
 * ImageLibrary and keeps for measuring, drawing and fingerprinting.
 */
#include "platform/display/Image.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Painter.hpp"

namespace wk {

// m_file and m_natural are computed from m_source, so it has to stay declared before them.
Image::Image(ImageLibrary& library, ImageSource source, std::optional<Size> displaySize)
    : m_library(library)
    , m_source(std::move(source))
    , m_file(m_library.resolve(m_source))
    , m_natural(m_library.naturalSize(m_source))
    , m_displaySize(displaySize)
{}

Size Image::size() const
{
    // A given display size is reported even when the picture is missing, though draw then paints
    // nothing.
    if (m_displaySize)
        return *m_displaySize;
    return m_natural.value_or(Size{});
}

void Image::draw(Painter& painter, const DrawState& state) const
{
    if (!m_natural)
        return;
    DrawState own = childState(state);
    Size s = size();
    painter.drawImage(m_file, own.transform.apply(Box{0, 0, s.width, s.height}), own.alpha);
}

void Image::addOwnDrawnState(DrawnState& state) const
{
    state.add(m_source.name);
    state.add(static_cast<std::uint64_t>(m_source.folder));
    state.add(m_natural);
    state.add(m_displaySize);
}

} // namespace wk
