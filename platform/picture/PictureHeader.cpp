#include "platform/picture/PictureHeader.hpp"

#include <cstdint>
#include <string>

namespace wk {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    return byteAt(bytes, at) << 24 | byteAt(bytes, at + 1) << 16 | byteAt(bytes, at + 2) << 8 | byteAt(bytes, at + 3);
}

unsigned bigEndian16(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1); }

Result<PictureHeader> pngHeader(std::string_view bytes)
{
    // The signature, then IHDR, which must come first: length 13, type, width, height, depth, colour type.
    constexpr std::size_t kIhdrEnd = 8 + 8 + 13;
    if (bytes.size() < kIhdrEnd || bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR")
        return Result<PictureHeader>::failure("PNG without its header");
    std::uint32_t width = bigEndian32(bytes, 16);
    std::uint32_t height = bigEndian32(bytes, 20);
    // PNG caps both at 2^31 - 1; larger values are not a PNG.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return Result<PictureHeader>::failure("PNG with an impossible size");
    // Every chunk must lie within the file, up to IEND: the decoder reads a chunk's claimed length even past
    // the end, and a few bytes claiming two gigabytes would keep it busy for seconds.
    std::size_t at = 8;
    while (true) {
        if (at + 12 > bytes.size())
            return Result<PictureHeader>::failure("PNG cut off");
        std::uint32_t length = bigEndian32(bytes, at);
        if (length > bytes.size() - at - 12)
            return Result<PictureHeader>::failure("PNG chunk longer than the file");
        if (bytes.substr(at + 4, 4) == "IEND")
            break;
        at += 12 + length;
    }
    PictureHeader header;
    header.type = PictureType::Png;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.components = 4;
    return header;
}

bool isFrameMarker(unsigned marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(unsigned marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// Walks the segments the way the decoder does until the frame header, and stops at anything it would not
// read past: the frame is then the one the decoder takes.
Result<PictureHeader> jpegHeader(std::string_view bytes)
{
    std::size_t at = 2;
    while (true) {
        if (at >= bytes.size() || byteAt(bytes, at) != 0xFF)
            return Result<PictureHeader>::failure("JPEG header cut off or broken");
        while (at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= bytes.size())
            return Result<PictureHeader>::failure("JPEG header cut off");
        unsigned marker = byteAt(bytes, at++);
        if (standsAlone(marker))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return Result<PictureHeader>::failure("JPEG without a frame header");
        if (at + 2 > bytes.size())
            return Result<PictureHeader>::failure("JPEG header cut off");
        std::size_t length = bigEndian16(bytes, at);
        if (length < 2 || at + length > bytes.size())
            return Result<PictureHeader>::failure("JPEG segment cut off");
        if (isFrameMarker(marker)) {
            if (length < 8)
                return Result<PictureHeader>::failure("JPEG frame header too short");
            PictureHeader header;
            header.type = PictureType::Jpeg;
            header.height = static_cast<int>(bigEndian16(bytes, at + 3));
            header.width = static_cast<int>(bigEndian16(bytes, at + 5));
            header.components = static_cast<int>(byteAt(bytes, at + 7));
            header.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            return header;
        }
        at += length;
    }
}

} // namespace

Result<PictureHeader> readPictureHeader(std::string_view bytes)
{
    if (bytes.starts_with(kPngSignature))
        return pngHeader(bytes);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8)
        return jpegHeader(bytes);
    return Result<PictureHeader>::failure("not a JPEG or PNG picture");
}

Status checkPictureSize(const PictureHeader& header, int maxSide)
{
    if (header.width <= 0 || header.height <= 0)
        return Status::failure("picture without a size");
    if (header.width > maxSide || header.height > maxSide)
        return Status::failure("picture too large: " + std::to_string(header.width) + " x " +
                               std::to_string(header.height));
    if (header.components < 1 || header.components > 4)
        return Status::failure("picture with " + std::to_string(header.components) + " colour components");
    return Status::success();
}

std::size_t decodeBytes(const PictureHeader& header)
{
    auto pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
    constexpr std::size_t kSurfaceBytesPerPixel = 4;
    // Sixty-four 16-bit coefficients per block of sixty-four pixels, for each component.
    std::size_t coefficients = header.progressive ? pixels * static_cast<std::size_t>(header.components) * 2 : 0;
    return pixels * kSurfaceBytesPerPixel + coefficients;
}

} // namespace wk
