#include "seedservice/PictureReencode.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

namespace seedservice {
namespace {

// Larger pictures than any phone screenshot are refused rather than decoded into a huge surface.
constexpr int kMaxPictureSide = 4096;
constexpr int kJpegQuality = 90;

} // namespace

Result<std::string> reencodeJpeg(std::string_view bytes)
{
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return Failure{"cannot read the picture"};
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(IMG_LoadTyped_RW(source, 1, "JPG"),
                                                                     &SDL_FreeSurface);
    if (!picture)
        return Failure{"not a JPEG picture"};
    if (picture->w > kMaxPictureSide || picture->h > kMaxPictureSide)
        return Failure{"picture too large"};
    // A JPEG at this quality never outgrows the raw pixels plus its headers.
    std::string encoded(static_cast<std::size_t>(picture->w) * static_cast<std::size_t>(picture->h) * 3 + 65536, '\0');
    SDL_RWops* target = SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size()));
    if (!target)
        return Failure{"cannot encode the picture"};
    if (IMG_SaveJPG_RW(picture.get(), target, 0, kJpegQuality) != 0) {
        SDL_RWclose(target);
        return Failure{"cannot encode the picture"};
    }
    Sint64 written = SDL_RWtell(target);
    SDL_RWclose(target);
    if (written <= 0)
        return Failure{"cannot encode the picture"};
    encoded.resize(static_cast<std::size_t>(written));
    return encoded;
}

} // namespace seedservice
