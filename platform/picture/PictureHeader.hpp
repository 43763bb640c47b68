#pragma once

#include "platform/core/Result.hpp"

#include <cstddef>
#include <string_view>

namespace wk {

// The two kinds of picture ever read from outside the app; anything else (SVG, GIF, a page) is refused.
enum class PictureType { Jpeg, Png };

// What a picture's first bytes say about it, read without decoding a pixel.
struct PictureHeader {
    PictureType type = PictureType::Jpeg;
    int width = 0;
    int height = 0;
    int components = 3;
    // A progressive JPEG keeps its whole image in coefficients while it decodes.
    bool progressive = false;
};

// Larger pictures than a phone camera takes are refused before a pixel is decoded. 640 x 424, a
// screenshot, is far inside; 16000 x 16000 would take a gigabyte.
inline constexpr int kMaxPictureSide = 4096;

// The type sniffed from the bytes (never from a name or a content type) and the size in the header:
// a JPEG's frame header, a PNG's IHDR. A PNG must also be whole: its chunks within the file, up to IEND.
Result<PictureHeader> readPictureHeader(std::string_view bytes);

// Refuses a side of 0 or beyond maxSide.
Status checkPictureSize(const PictureHeader& header, int maxSide = kMaxPictureSide);

// The memory a decoder takes for this picture: the pixels, and a progressive JPEG's coefficients.
std::size_t decodeBytes(const PictureHeader& header);

} // namespace wk
