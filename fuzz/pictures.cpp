// Bytes as a downloaded screenshot or a picked photo brings them, read by the code the app reads them with
// (the service sizes and decodes uploads with the same header and decoder).

#include "platform/picture/PictureDecoder.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Smaller limits than the app's keep a run short; every step is the same.
    const wk::PictureLimits limits{.maxSide = 512, .heldSide = 64};
    auto header = wk::readPictureHeader(bytes);
    if (header && wk::checkPictureSize(header.value(), limits.maxSide))
        (void)wk::decodeBytes(header.value());
    auto picture = wk::readPicture(bytes, limits);
    if (!picture)
        return 0;
    const wk::HeldPicture& held = picture.value();
    // What is read is never larger than allowed, and is what its header said.
    if (!header || held.width != header.value().width || held.height != header.value().height ||
        held.width > limits.maxSide || held.height > limits.maxSide ||
        std::max(held.surface->w, held.surface->h) > std::max(limits.heldSide, 1))
        __builtin_trap();
    return 0;
}
