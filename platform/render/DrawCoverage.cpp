/*
 * Works out, from rectangles and blend modes alone, what a draw command changes and how much of a
 * clip is left once another rectangle covers part of it. Nothing here draws or keeps state.
 */
#include "platform/render/DrawCoverage.hpp"

#include <SDL2/SDL.h>

namespace wk {

SDL_Rect coveredBy(const DrawCommand& command)
{
    SDL_Rect covered{};
    if (!SDL_IntersectRect(&command.destination, &command.clip, &covered))
        return SDL_Rect{};
    return covered;
}

bool hidesWhatIsUnder(const DrawCommand& command)
{
    if (command.blend == SDL_BLENDMODE_NONE)
        return true;
    // A blended copy doesn't count even at full opacity, since its texture may have transparent
    // pixels.
    return command.kind == DrawCommand::Kind::Fill && command.blend == SDL_BLENDMODE_BLEND && command.color.a == 255;
}

SDL_Rect clipOutside(const SDL_Rect& clip, const SDL_Rect& cover)
{
    if (SDL_RectEmpty(&clip) || SDL_RectEmpty(&cover) || !SDL_HasIntersection(&clip, &cover))
        return clip;
    int left = clip.x;
    int top = clip.y;
    int right = clip.x + clip.w;
    int bottom = clip.y + clip.h;
    int coverRight = cover.x + cover.w;
    int coverBottom = cover.y + cover.h;
    bool acrossWidth = cover.x <= left && coverRight >= right;
    bool acrossHeight = cover.y <= top && coverBottom >= bottom;
    if (acrossWidth && acrossHeight)
        return SDL_Rect{clip.x, clip.y, 0, 0};
    // A cover across the full width trims top or bottom: clip 0,0 100 x 100 under cover 0,0 100 x
    // 30 leaves 0,30 100 x 70. A band through the middle matches no branch.
    if (acrossWidth && cover.y <= top)
        top = coverBottom;
    else if (acrossWidth && coverBottom >= bottom)
        bottom = cover.y;
    else if (acrossHeight && cover.x <= left)
        left = coverRight;
    else if (acrossHeight && coverRight >= right)
        right = cover.x;
    return SDL_Rect{left, top, right - left, bottom - top};
}

} // namespace wk
