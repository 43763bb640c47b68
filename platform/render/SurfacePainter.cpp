#include "platform/render/SurfacePainter.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace wk {
namespace {

int toPixel(float value) { return static_cast<int>(std::lround(value)); }

Uint8 toByte(float fraction) { return static_cast<Uint8>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255)); }

SDL_Vertex vertex(float x, float y, Color c) { return {{x, y}, {c.r, c.g, c.b, c.a}, {0, 0}}; }

} // namespace

SurfacePainter::SurfacePainter(SDL_Renderer* renderer, const Transform& toPixels, const Box& pixelBounds,
                               FontLibrary& fonts, ImageLibrary& images)
    : m_renderer(renderer)
    , m_toPixels(toPixels)
    , m_bounds(pixelBounds)
    , m_fonts(fonts)
    , m_images(images)
    , m_imageGeneration(images.generation())
    , m_texts(renderer, fonts, kTextCacheLines)
{
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    resetClip();
}

SurfacePainter::~SurfacePainter() { dropImageTextures(); }

SDL_Rect SurfacePainter::pixelRect(const Box& box) const
{
    Box mapped = m_toPixels.apply(box);
    int left = toPixel(mapped.x);
    int top = toPixel(mapped.y);
    return {left, top, toPixel(mapped.right()) - left, toPixel(mapped.bottom()) - top};
}

void SurfacePainter::fillPixels(const SDL_Rect& rect, Color color)
{
    if (rect.w <= 0 || rect.h <= 0)
        return;
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(m_renderer, &rect);
}

void SurfacePainter::fillRect(const Box& box, Color color)
{
    if (m_clipEmpty || color.a == 0)
        return;
    fillPixels(pixelRect(box), color);
}

void SurfacePainter::fillGradient(const Box& box, Color top, Color bottom)
{
    if (m_clipEmpty || (top.a == 0 && bottom.a == 0))
        return;
    SDL_Rect r = pixelRect(box);
    if (r.w <= 0 || r.h <= 0)
        return;
    auto left = static_cast<float>(r.x);
    auto upper = static_cast<float>(r.y);
    auto right = static_cast<float>(r.x + r.w);
    auto lower = static_cast<float>(r.y + r.h);
    std::array<SDL_Vertex, 4> corners{vertex(left, upper, top), vertex(right, upper, top), vertex(right, lower, bottom),
                                      vertex(left, lower, bottom)};
    static constexpr std::array<int, 6> kTriangles{0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(m_renderer, nullptr, corners.data(), static_cast<int>(corners.size()), kTriangles.data(),
                       static_cast<int>(kTriangles.size()));
}

void SurfacePainter::strokeRect(const Box& box, Color color, float width)
{
    if (m_clipEmpty || color.a == 0 || width <= 0)
        return;
    SDL_Rect r = pixelRect(box);
    int line = std::max(1, toPixel(width * std::abs(m_toPixels.scaleX)));
    line = std::min({line, (r.w + 1) / 2, (r.h + 1) / 2});
    if (line <= 0)
        return;
    // Four bands that do not overlap, so a translucent stroke has the same alpha everywhere.
    fillPixels({r.x, r.y, r.w, line}, color);
    fillPixels({r.x, r.y + r.h - line, r.w, line}, color);
    fillPixels({r.x, r.y + line, line, r.h - 2 * line}, color);
    fillPixels({r.x + r.w - line, r.y + line, line, r.h - 2 * line}, color);
}

void SurfacePainter::drawImage(const std::filesystem::path& file, const Box& box, float alpha, std::optional<Box> source)
{
    if (m_clipEmpty || alpha <= 0)
        return;
    SDL_Texture* texture = imageTexture(file);
    if (!texture)
        return;
    SDL_Rect destination = pixelRect(box);
    if (destination.w <= 0 || destination.h <= 0)
        return;
    SDL_SetTextureAlphaMod(texture, toByte(alpha));
    if (source) {
        SDL_Rect part{toPixel(source->x), toPixel(source->y), toPixel(source->width), toPixel(source->height)};
        SDL_RenderCopy(m_renderer, texture, &part, &destination);
    } else {
        SDL_RenderCopy(m_renderer, texture, nullptr, &destination);
    }
}

void SurfacePainter::drawText(const FontSpec& font, const std::string& line, Point origin, Point scale, Color color)
{
    if (m_clipEmpty || color.a == 0 || line.empty())
        return;
    TextTextureCache::Line rendered = m_texts.get(font, line, color);
    if (!rendered.texture)
        return;
    // Lines are rendered at the font library's pixels per point; the mapping may differ (a bigger screen).
    auto fontScale = static_cast<float>(std::max(1, m_fonts.contentScale()));
    float pointsWide = static_cast<float>(rendered.width) / fontScale;
    float pointsHigh = static_cast<float>(rendered.height) / fontScale;
    Box box{origin.x, origin.y, pointsWide * scale.x, pointsHigh * scale.y};
    Box mapped = m_toPixels.apply(box);
    // Whole-pixel origins keep text crisp; the size follows the scale exactly.
    SDL_Rect destination{toPixel(mapped.x), toPixel(mapped.y), toPixel(mapped.width), toPixel(mapped.height)};
    if (destination.w <= 0 || destination.h <= 0)
        return;
    SDL_SetTextureAlphaMod(rendered.texture, color.a);
    SDL_RenderCopy(m_renderer, rendered.texture, nullptr, &destination);
}

void SurfacePainter::setClip(const Box& box) { clipToPixels(m_toPixels.apply(box)); }

void SurfacePainter::resetClip() { clipToPixels(m_bounds); }

void SurfacePainter::clipToPixels(const Box& pixels)
{
    Box visible = pixels.intersected(m_bounds);
    int left = toPixel(visible.x);
    int top = toPixel(visible.y);
    SDL_Rect rect{left, top, toPixel(visible.right()) - left, toPixel(visible.bottom()) - top};
    // Older SDL releases take an empty clip rectangle as "no clipping"; an empty clip is kept here and draws nothing.
    m_clipEmpty = rect.w <= 0 || rect.h <= 0;
    if (m_clipEmpty || (m_clipSet && SDL_RectEquals(&rect, &m_clip)))
        return;
    m_clip = rect;
    m_clipSet = true;
    SDL_RenderSetClipRect(m_renderer, &m_clip);
}

SDL_Texture* SurfacePainter::imageTexture(const std::filesystem::path& file)
{
    if (m_images.generation() != m_imageGeneration) {
        dropImageTextures();
        m_imageGeneration = m_images.generation();
    }
    auto found = m_imageTextures.find(file);
    if (found != m_imageTextures.end())
        return found->second;
    SDL_Surface* picture = m_images.surface(file);
    // A missing picture is not remembered: a download may bring it later.
    if (!picture)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_renderer, picture);
    if (!texture)
        return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_imageTextures.emplace(file, texture);
    return texture;
}

void SurfacePainter::dropImageTextures()
{
    for (auto& [file, texture] : m_imageTextures)
        SDL_DestroyTexture(texture);
    m_imageTextures.clear();
}

} // namespace wk
