/*
 * Turns picture bytes from outside into a surface small enough to hold for drawing. readPicture
 * runs the steps and returns the first failure: the header names the type and size, the size is
 * checked against the limits before any pixels are allocated, then decodePicture produces the
 * surface and reduce shrinks it if a side exceeds heldSide. Surfaces are owned by SurfacePtr
 * throughout, so early returns free them.
 */
#include "platform/picture/PictureDecoder.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace wk {

void SurfaceFree::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

Result<SurfacePtr> decodePicture(std::string_view bytes, const PictureHeader& header)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return Result<SurfacePtr>::failure("picture file too large");
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return Result<SurfacePtr>::failure("cannot read the picture");
    SurfacePtr decoded(header.type == PictureType::Png ? IMG_LoadPNG_RW(source) : IMG_LoadJPG_RW(source));
    // The image loaders leave the source open, so it is closed here, whether or not decoding
    // worked.
    SDL_RWclose(source);
    if (!decoded)
        return Result<SurfacePtr>::failure(std::string("cannot decode the picture: ") + IMG_GetError());
    // The limits were checked against the header's size, so a surface of another size would have
    // bypassed them.
    if (decoded->w != header.width || decoded->h != header.height)
        return Result<SurfacePtr>::failure("picture of another size than its header says");
    return decoded;
}

namespace {

// A smooth reduction, so that a large photo still looks like itself at screen size.
Result<SurfacePtr> reduce(SDL_Surface* picture, int heldSide)
{
    // The longer side becomes heldSide: 4000 x 3000 held at 1024 gives a scale of 0.256 and 1024 x
    // 768.
    float scale = static_cast<float>(heldSide) / static_cast<float>(std::max(picture->w, picture->h));
    // A very thin picture would round to nothing: 4096 x 1 at 0.25 gives a height of 0, raised to
    // 1.
    int width = std::max(1, static_cast<int>(std::lround(static_cast<float>(picture->w) * scale)));
    int height = std::max(1, static_cast<int>(std::lround(static_cast<float>(picture->h) * scale)));
    bool alpha = picture->format->Amask != 0 || SDL_HasColorKey(picture) == SDL_TRUE;
    // The linear stretch needs 32-bit surfaces of one format on both sides; a colour key turns
    // into alpha in the conversion.
    SurfacePtr converted(
        SDL_ConvertSurfaceFormat(picture, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888, 0));
    SurfacePtr reduced(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, converted ? converted->format->format : 0));
    if (!converted || !reduced)
        return Result<SurfacePtr>::failure("no memory to reduce the picture");
    SDL_SetSurfaceBlendMode(converted.get(), SDL_BLENDMODE_NONE);
    if (SDL_SoftStretchLinear(converted.get(), nullptr, reduced.get(), nullptr) != 0)
        return Result<SurfacePtr>::failure(std::string("cannot reduce the picture: ") + SDL_GetError());
    return reduced;
}

} // namespace

Result<HeldPicture> readPicture(std::string_view bytes, const PictureLimits& limits)
{
    auto header = readPictureHeader(bytes);
    if (!header)
        return Result<HeldPicture>::failure(header.error());
    if (auto size = checkPictureSize(header.value(), limits.maxSide); !size)
        return Result<HeldPicture>::failure(size.error());
    auto decoded = decodePicture(bytes, header.value());
    if (!decoded)
        return Result<HeldPicture>::failure(decoded.error());
    HeldPicture held{std::move(decoded).value(), header.value().width, header.value().height};
    if (held.width > limits.heldSide || held.height > limits.heldSide) {
        auto reduced = reduce(held.surface.get(), limits.heldSide);
        if (!reduced)
            return Result<HeldPicture>::failure(reduced.error());
        held.surface = std::move(reduced).value();
    }
    return held;
}

} // namespace wk
