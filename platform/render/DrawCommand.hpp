#pragma once

#include "platform/display/Geometry.hpp"

#include <SDL2/SDL_blendmode.h>
#include <SDL2/SDL_rect.h>

#include <atomic>
#include <cstdint>
#include <vector>

struct SDL_Texture;

namespace wk {

// One drawing operation of a frame in the renderer's pixels, as the painter recorded it: a frame is drawn
// from its list once it is complete, so the list can be compared with the last frame's.
struct DrawCommand {
    enum class Kind : std::uint8_t { Fill, Copy };

    Kind kind = Kind::Fill;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    // Fill: the colour. Copy: the opacity in alpha, white otherwise.
    Color color;
    SDL_Rect clip{};
    SDL_Rect destination{};
    // Copy: the part of the texture drawn, in its pixels, and the texture's whole size.
    SDL_Rect source{};
    int textureWidth = 0;
    int textureHeight = 0;
    SDL_Texture* texture = nullptr;
    // What was drawn is told apart by the serial its pixels were made with, never by address: a destroyed
    // texture's address, or a freed place in an atlas page, may come back holding another picture.
    std::uint64_t textureSerial = 0;
    // The texture is a page of a TextureAtlas, which holds white pixels a fill can be drawn from.
    bool fromAtlas = false;

    // The same drawing: equal in everything but the texture's address.
    bool drawsAsSame(const DrawCommand& other) const
    {
        return kind == other.kind && blend == other.blend && color == other.color &&
            SDL_RectEquals(&clip, &other.clip) && SDL_RectEquals(&destination, &other.destination) &&
            SDL_RectEquals(&source, &other.source) && textureSerial == other.textureSerial;
    }
};

using DrawList = std::vector<DrawCommand>;

// A serial for a texture made now; never 0, which stands for no texture.
inline std::uint64_t nextTextureSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace wk
