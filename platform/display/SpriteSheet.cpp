/*
 * Shows one frame of a horizontal strip at a time. play() has a timer move on through setFrame(),
 * and draw() cuts the current frame out of the picture. play() keeps a pointer to the Timers it
 * was given, so that object must outlive later calls of stop() and isPlaying().
 */
#include "platform/display/SpriteSheet.hpp"

#include "platform/display/DrawnState.hpp"
#include "platform/display/Painter.hpp"

#include <SDL2/SDL.h>

namespace wk {

SpriteSheet::SpriteSheet(ImageLibrary& library, SheetLayout layout, Size displaySize)
    : m_library(library)
    , m_layout(std::move(layout))
    , m_file(m_library.resolve(m_layout.sheet))
    , m_displaySize(displaySize)
{}

void SpriteSheet::setFrame(int frame)
{
    // Wraps both ways: with 8 frames, 8 becomes 0 and -1 becomes 7. The minimum of 1 avoids a
    // division by zero.
    int count = std::max(1, m_layout.frameCount);
    m_frame = ((frame % count) + count) % count;
}

void SpriteSheet::play(Timers& timers, float framesPerSecond, int loops, std::function<bool()> onlyWhile)
{
    // Only one timer id is kept, so an earlier run has to be cancelled before its id is
    // overwritten.
    stop();
    m_timers = &timers;
    // Two loops of 8 frames make 16 steps, which end on the frame they began with.
    int steps = loops == Timers::kEndless ? Timers::kEndless : loops * m_layout.frameCount;
    m_timer = timers.every(
        *this, 1000.0 / framesPerSecond, steps, [this] { setFrame(m_frame + 1); }, std::move(onlyWhile));
}

void SpriteSheet::stop()
{
    if (m_timers)
        m_timers->cancel(m_timer);
}

void SpriteSheet::draw(Painter& painter, const DrawState& state) const
{
    SDL_Surface* surface = m_library.surface(m_file);
    if (!surface)
        return;
    DrawState own = childState(state);
    // The file's pixels per point: 2 for an "@2x" sheet.
    float pixelsPerPoint = m_layout.frameSize.width > 0
        ? static_cast<float>(surface->w) / (m_layout.frameSize.width * static_cast<float>(m_layout.frameCount))
        : 1.0f;
    // A sheet 640 pixels wide with 8 frames of 40 points has 2 pixels a point, so frame 3 starts
    // at pixel 240.
    Box source{static_cast<float>(m_frame) * m_layout.frameSize.width * pixelsPerPoint, 0,
               m_layout.frameSize.width * pixelsPerPoint, m_layout.frameSize.height * pixelsPerPoint};
    painter.drawImage(m_file, own.transform.apply(Box{0, 0, m_displaySize.width, m_displaySize.height}), own.alpha,
                      source);
}

void SpriteSheet::addOwnDrawnState(DrawnState& state) const
{
    state.add(m_layout.sheet.name);
    state.add(static_cast<std::uint64_t>(m_layout.sheet.folder));
    state.add(static_cast<std::uint64_t>(m_frame));
    state.add(m_displaySize);
}

} // namespace wk
