/*
 * Turns SVG text into a surface whose size is the viewBox times a scale, and refuses results that
 * would make bad art. renderSvg takes the size from svgViewBoxSize, which cuts out the opening tag
 * and parses the attribute, then lets SDL_image draw and checks the outcome. A failure comes back
 * as a null surface with a message.
 */
#include "resources/render/renderSvg.hpp"

#include <SDL2/SDL_image.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace worldkeys::art {

namespace {

// The result is a view into `tag`, so it lives only as long as that text. Spaces around the equals
// sign are not accepted.
std::optional<std::string_view> attributeValue(std::string_view tag, std::string_view name)
{
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // Only a whole attribute name counts: " viewBox=" and not "data-viewBox=".
        bool startsName =
            at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t' || tag[at - 1] == '\r');
        size_t equals = at + name.size();
        if (!startsName || equals + 1 >= tag.size() || tag[equals] != '=')
            continue;
        char quote = tag[equals + 1];
        if (quote != '"' && quote != '\'')
            continue;
        // The value ends at the same kind of quote that opened it.
        size_t end = tag.find(quote, equals + 2);
        if (end == std::string_view::npos)
            return std::nullopt;
        return tag.substr(equals + 2, end - equals - 2);
    }
    return std::nullopt;
}

std::vector<double> parseNumbers(std::string_view text)
{
    std::vector<double> numbers;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t' || text[at] == '\n'))
            ++at;
        if (at == text.size())
            break;
        double value = 0;
        auto [next, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        // One bad token empties the whole list, so the caller's count of four fails.
        if (error != std::errc())
            return {};
        numbers.push_back(value);
        at = static_cast<size_t>(next - text.data());
    }
    return numbers;
}

} // namespace

std::optional<PictureSize> svgViewBoxSize(std::string_view svgText)
{
    size_t open = svgText.find("<svg");
    if (open == std::string_view::npos)
        return std::nullopt;
    size_t close = svgText.find('>', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto viewBox = attributeValue(svgText.substr(open, close - open), "viewBox");
    if (!viewBox)
        return std::nullopt;
    auto numbers = parseNumbers(*viewBox);
    // The third and fourth numbers are width and height; the origin is not used. "0 0 24 32" gives
    // 24 by 32, while "0 0 24.5 24" is refused below.
    if (numbers.size() != 4 || numbers[2] < 1 || numbers[3] < 1)
        return std::nullopt;
    // Art is drawn on whole points; a fractional box would blur every edge at 1x.
    if (numbers[2] != std::floor(numbers[2]) || numbers[3] != std::floor(numbers[3]))
        return std::nullopt;
    return PictureSize{static_cast<int>(numbers[2]), static_cast<int>(numbers[3])};
}

bool isFullyTransparent(SDL_Surface& surface)
{
    // This format puts the bytes in the order R, G, B, A on any machine, so alpha is the fourth. A
    // failed conversion counts as transparent, and renderSvg then refuses the picture.
    SurfacePtr rgba{SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGBA32, 0)};
    if (!rgba)
        return true;
    for (int y = 0; y < rgba->h; ++y) {
        // Steps by pitch, as a row may be longer than its pixels.
        auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            if (row[x * 4 + 3] != 0)
                return false;
        }
    }
    return true;
}

RenderedSvg renderSvg(std::string_view svgText, int scale)
{
    auto size = svgViewBoxSize(svgText);
    if (!size)
        return {nullptr, "no whole-number viewBox on the <svg> element"};
    int width = size->width * scale;
    int height = size->height * scale;

    // Reads the caller's text in place, without a copy.
    SDL_RWops* source = SDL_RWFromConstMem(svgText.data(), static_cast<int>(svgText.size()));
    if (!source)
        return {nullptr, SDL_GetError()};
    SurfacePtr surface{IMG_LoadSizedSVG_RW(source, width, height)};
    // The loader leaves the source open, so it is closed here whether or not loading worked.
    SDL_RWclose(source);
    if (!surface)
        return {nullptr, std::string("SVG did not load: ") + IMG_GetError()};
    // Any other size would break the exact doubling between the 1x and 2x pictures.
    if (surface->w != width || surface->h != height) {
        return {nullptr,
                "came out " + std::to_string(surface->w) + "x" + std::to_string(surface->h) + " instead of " +
                    std::to_string(width) + "x" + std::to_string(height)};
    }
    if (isFullyTransparent(*surface))
        return {nullptr, "rendered fully transparent (nothing the renderer understood?)"};
    return {std::move(surface), {}};
}

} // namespace worldkeys::art
