/*
 * Turns uploaded JPEG bytes into newly encoded ones. The header gives type and size, the size
 * gives the bytes to claim from the shared budget, and only with that lease does the decode start.
 * The decoded pixels are then encoded through an SDL stream that appends to a string.
 */
#include "seedservice/pictures/PictureReencode.hpp"

#include "platform/picture/PictureDecoder.hpp"
#include "platform/picture/PictureHeader.hpp"
#include "seedservice/pictures/PictureBudget.hpp"

#include <SDL.h>
#include <SDL_image.h>

namespace seedservice {
namespace {

constexpr int kJpegQuality = 90;

// A stream that grows a string as the encoder writes, so the output costs what it holds rather than a
// buffer the size of the raw pixels.
SDL_RWops* stringWriter(std::string& out)
{
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream)
        return nullptr;
    // The stream only borrows the string, which must outlive it.
    stream->hidden.unknown.data1 = &out;
    stream->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* target = static_cast<std::string*>(self->hidden.unknown.data1);
        target->append(static_cast<const char*>(data), size * count);
        return count;
    };
    stream->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    // Output is append-only: a seek moves nothing and reports the end, whatever offset is asked
    // for.
    stream->seek = [](SDL_RWops* self, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    stream->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return stream;
}

} // namespace

Result<std::string> reencodeJpeg(std::string_view bytes, PictureBudget& budget)
{
    auto header = wk::readPictureHeader(bytes);
    if (!header || header.value().type != wk::PictureType::Jpeg)
        return Failure{"not a JPEG picture"};
    if (auto size = wk::checkPictureSize(header.value()); !size)
        return Failure{size.error()};
    // Declared before the picture, so it is destroyed after it: the bytes go back to the budget
    // only once the decoded picture is gone.
    auto lease = budget.claim(wk::decodeBytes(header.value()));
    if (!lease)
        return Failure{std::string(kPicturesBusy)};
    auto picture = wk::decodePicture(bytes, header.value());
    if (!picture)
        return Failure{"not a JPEG picture"};
    std::string encoded;
    SDL_RWops* target = stringWriter(encoded);
    if (!target)
        return Failure{"cannot encode the picture"};
    // The 1 makes SDL_image close the stream, which frees it through the close callback, so it
    // must not be touched afterwards.
    int saved = IMG_SaveJPG_RW(picture.value().get(), target, 1, kJpegQuality);
    if (saved != 0 || encoded.empty())
        return Failure{"cannot encode the picture"};
    return encoded;
}

} // namespace seedservice
