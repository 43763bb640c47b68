#pragma once

#include "platform/core/Result.hpp"
#include "platform/picture/PictureHeader.hpp"

#include <memory>
#include <string_view>

struct SDL_Surface;

namespace wk {

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Decodes with the decoder of the header's type only, never one guessed from the bytes, and refuses
// pixels of another size than the header said.
Result<SurfacePtr> decodePicture(std::string_view bytes, const PictureHeader& header);

// A picture from outside as it is kept for drawing: at most heldSide on its longer side, however large
// the picture itself.
struct HeldPicture {
    SurfacePtr surface;
    // The picture's own size in pixels, which the surface may be smaller than.
    int width = 0;
    int height = 0;
};

struct PictureLimits {
    int maxSide = kMaxPictureSide;
    int heldSide = 1024;
};

// Header, size check, decode and reduction, in that order: what the app does with every picture that
// comes from outside it.
Result<HeldPicture> readPicture(std::string_view bytes, const PictureLimits& limits = {});

} // namespace wk
