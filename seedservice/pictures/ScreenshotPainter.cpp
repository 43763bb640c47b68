/*
 * Paints a repeatable world map from a seed text and encodes it as a JPEG in memory or to a file.
 * Two noise fields give elevation and moisture per block, which pick a colour that is then shaded
 * and spread over the block's pixels. The encoder reads those pixels in place and appends its
 * output to a string through a small SDL stream.
 */
#include "seedservice/pictures/ScreenshotPainter.hpp"

#include "seedservice/core/PartFile.hpp"
#include "seedservice/pictures/WorldNoise.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace seedservice {
namespace {

// Side of a map block in pixels.
constexpr int kBlock = 4;
constexpr int kJpegQuality = 78;

struct Colour {
    float r, g, b;
};

// Tests run from lowest to highest, so each needs only its upper bound, and a value on a bound
// belongs to the next band. Moisture matters only from 0.41 up to 0.64: at elevation 0.5, moisture
// 0.3 gives the dry colour, 0.45 the middle green and 0.6 the dark green.
Colour biome(float elevation, float moisture)
{
    if (elevation < 0.30f)
        return {34, 62, 150};
    if (elevation < 0.38f)
        return {50, 92, 196};
    if (elevation < 0.41f)
        return {220, 208, 152};
    if (elevation < 0.64f) {
        if (moisture < 0.36f)
            return {214, 194, 124};
        if (moisture > 0.56f)
            return {56, 118, 46};
        return {118, 178, 72};
    }
    if (elevation < 0.76f)
        return {126, 126, 122};
    return {238, 242, 248};
}

// Clamped first because converting a float outside the range of uint8_t is undefined. Snow's blue
// of 248 at detail 1.08 and light 1.25 comes to about 335 and is cut to 255.
uint8_t channel(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// Stretches fractal noise, which gathers around 0.5, over the whole range.
float spread(float value) { return std::clamp((value - 0.5f) * 2.1f + 0.5f, 0.0f, 1.0f); }

Sint64 memorySize(SDL_RWops* ops)
{
    return static_cast<Sint64>(static_cast<std::string*>(ops->hidden.unknown.data1)->size());
}

// The encoder's output only grows, so any seek leaves the string alone and answers with its
// length.
Sint64 memorySeek(SDL_RWops* ops, Sint64, int) { return memorySize(ops); }

size_t memoryRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t memoryWrite(SDL_RWops* ops, const void* data, size_t size, size_t count)
{
    static_cast<std::string*>(ops->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}

int memoryClose(SDL_RWops* ops)
{
    SDL_FreeRW(ops);
    return 0;
}

} // namespace

RgbImage paintWorldMap(std::string_view seedText, int pictureNumber, int width, int height)
{
    uint64_t worldSeed = hashText(seedText);
    WorldNoise elevationNoise(worldSeed);
    // A seed derived from the world's own keeps moisture from following elevation while staying
    // repeatable.
    WorldNoise moistureNoise(mix64(worldSeed ^ 0x5EEDull));
    // Each picture looks at another stretch of the same world.
    uint64_t place = mix64(worldSeed + static_cast<uint64_t>(pictureNumber));
    // Sixteen bits divided by 16 give an origin from 0 to just under 4096 in steps of 1/16; the
    // next sixteen bits do the same for y.
    float originX = static_cast<float>(place & 0xFFFF) / 16.0f;
    float originY = static_cast<float>((place >> 16) & 0xFFFF) / 16.0f;

    // Rounded up so that a partial block at the edge still gets a cell: a width of 640 gives 160
    // columns, 642 gives 161.
    int columns = (width + kBlock - 1) / kBlock;
    int rows = (height + kBlock - 1) / kBlock;
    constexpr float kScale = 1.0f / 48.0f;
    // One column more than is painted, so the last block also has a neighbour to compare heights
    // with. Rows are therefore columns + 1 long here, but only columns long in cells.
    std::vector<float> elevation(static_cast<std::size_t>((columns + 1) * rows));
    std::vector<Colour> cells(static_cast<std::size_t>(columns * rows));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            elevation[static_cast<std::size_t>(y * (columns + 1) + x)] = spread(elevationNoise.fractal(
                originX + static_cast<float>(x) * kScale, originY + static_cast<float>(y) * kScale, 5));
        }
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            float height0 = elevation[static_cast<std::size_t>(y * (columns + 1) + x)];
            float east = elevation[static_cast<std::size_t>(y * (columns + 1) + x + 1)];
            // Sampled at 0.7 of the elevation step, so moisture changes more slowly across the
            // map. It is not passed through spread, and so stays closer to 0.5.
            float moisture = moistureNoise.fractal(originX + static_cast<float>(x) * kScale * 0.7f,
                                                   originY + static_cast<float>(y) * kScale * 0.7f, 3);
            Colour colour = biome(height0, moisture);
            // Varies each block's brightness between 0.92 and 1.08.
            float detail = 0.92f + 0.16f * elevationNoise.scatter(x, y);
            // Land lit from the west; water lies flat.
            float light = height0 < 0.38f ? 1.0f : std::clamp(1.0f + (height0 - east) * 14.0f, 0.75f, 1.25f);
            // Darkens roughly three in ten forest blocks. The bounds repeat those in biome and
            // must change with them; the shift in x keeps this draw apart from the one used for
            // detail.
            if (height0 >= 0.41f && height0 < 0.64f && moisture > 0.56f && elevationNoise.scatter(x + 7919, y) > 0.7f)
                light *= 0.72f;
            cells[static_cast<std::size_t>(y * columns + x)] = {colour.r * detail * light, colour.g * detail * light,
                                                                colour.b * detail * light};
        }
    }

    RgbImage image{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width * height * 3))};
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Colour colour = cells[static_cast<std::size_t>((py / kBlock) * columns + px / kBlock)];
            // The last pixel column and row of each block are darkened, which draws a grid: with
            // blocks of 4, pixels 3, 7, 11 and so on.
            bool seam = px % kBlock == kBlock - 1 || py % kBlock == kBlock - 1;
            float shade = seam ? 0.9f : 1.0f;
            uint8_t* out = &image.rgb[static_cast<std::size_t>((py * width + px) * 3)];
            out[0] = channel(colour.r * shade);
            out[1] = channel(colour.g * shade);
            out[2] = channel(colour.b * shade);
        }
    }
    return image;
}

Result<std::string> encodeJpeg(const RgbImage& image)
{
    // Encoding may start on several threads at once; the flag lets one of them initialise
    // SDL_image while the others wait.
    static std::once_flag imageInit;
    std::call_once(imageInit, [] { IMG_Init(IMG_INIT_JPG); });

    // The surface uses the image's pixels without copying them, so the image must stay alive until
    // the surface is freed. Rows are packed, width * 3 bytes each, as paintWorldMap lays them out.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgb.data()), image.width,
                                                              image.height, 24, image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface)
        return Failure{std::string("cannot make a surface: ") + SDL_GetError()};
    std::string bytes;
    SDL_RWops* ops = SDL_AllocRW();
    if (!ops) {
        SDL_FreeSurface(surface);
        return Failure{"out of memory"};
    }
    ops->size = memorySize;
    ops->seek = memorySeek;
    ops->read = memoryRead;
    ops->write = memoryWrite;
    ops->close = memoryClose;
    ops->hidden.unknown.data1 = &bytes;
    // The 1 hands the stream over to be closed, and memoryClose frees it; only the surface is left
    // to free here.
    int saved = IMG_SaveJPG_RW(surface, ops, 1, kJpegQuality);
    SDL_FreeSurface(surface);
    if (saved != 0 || bytes.empty())
        return Failure{std::string("cannot encode JPEG: ") + SDL_GetError()};
    return bytes;
}

Status writeJpeg(const RgbImage& image, const std::filesystem::path& file)
{
    auto bytes = encodeJpeg(image);
    if (!bytes)
        return Failure{bytes.error()};
    return writeFileAtomically(file, bytes.value());
}

} // namespace seedservice
