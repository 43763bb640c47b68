/*
 * Turns drawing calls in content points into a list of pixel commands and sends the list to SDL at
 * the end of the frame. A frame is startFrame(), then the drawing, then finishFrame(); a command
 * carries the clip that was in force when it was recorded, so later clips do not change it.
 * Composited output goes through a WindowCompositor and an atlas shared by small pictures and the
 * text cache; otherwise the commands are drawn one by one. Commands hold bare texture pointers, so
 * picture textures dropped during a frame wait in m_retired until it has been sent.
 */
#include "platform/render/SurfacePainter.hpp"

#include "platform/render/DrawReplay.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace wk {
namespace {

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int toPixel(float value) { return static_cast<int>(std::lround(value)); }

// Clamped first, so a fraction out of range cannot wrap round in the byte; 0.5 gives 127.5, which
// rounds to 128.
Uint8 toByte(float fraction) { return static_cast<Uint8>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255)); }

// The text cache's budget, counted in screens of 4-byte pixels: one screen of 640 x 960 is
// 2,457,600 bytes. A negative size counts as 0, as it would turn into a huge number in size_t.
std::size_t textCacheBytes(const Box& pixelBounds)
{
    constexpr std::size_t kBytesPerPixel = 4;
    auto pixels = static_cast<std::size_t>(std::max(0l, std::lround(pixelBounds.width))) *
        static_cast<std::size_t>(std::max(0l, std::lround(pixelBounds.height)));
    return SurfacePainter::kTextCacheScreens * pixels * kBytesPerPixel;
}

// No pixel lets anything show through. Most pictures drawn from SVG carry an alpha channel that is opaque
// throughout (backgrounds, bars); such a picture is copied without blending, many times faster.
bool isWhollyOpaque(SDL_Surface* picture)
{
    const SDL_PixelFormat& format = *picture->format;
    // A colour key makes pixels transparent without an alpha channel, so it is tested before the
    // alpha mask.
    if (SDL_HasColorKey(picture) == SDL_TRUE)
        return false;
    if (format.Amask == 0)
        return true;
    // The scan below reads each pixel as a Uint32. Other depths, and surfaces that cannot be
    // locked, count as not opaque, which only costs the faster copy.
    if (format.BytesPerPixel != 4 || SDL_LockSurface(picture) != 0)
        return false;
    bool opaque = true;
    for (int y = 0; y < picture->h && opaque; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < picture->w && opaque; ++x)
            opaque = (row[x] & format.Amask) == format.Amask;
    }
    SDL_UnlockSurface(picture);
    return opaque;
}

} // namespace

SurfacePainter::SurfacePainter(SDL_Renderer* renderer, const Transform& toPixels, const Box& pixelBounds,
                               FontLibrary& fonts, ImageLibrary& images, Output output)
    : m_renderer(renderer)
    , m_toPixels(toPixels)
    , m_bounds(pixelBounds)
    , m_fonts(fonts)
    , m_images(images)
    , m_imageGeneration(images.generation())
    , m_atlas(output == Output::Composited ? std::make_unique<TextureAtlas>(renderer, kAtlasPageSize) : nullptr)
    , m_texts(renderer, fonts, textCacheBytes(pixelBounds), m_atlas.get())
{
    // Direct output leaves both the atlas and the compositor null, and finishFrame() chooses its
    // route by that.
    if (output == Output::Composited) {
        // The frame's whole size, letterbox included: the compositor's kept bottom covers it.
        int width = 0;
        int height = 0;
        // SDL gives 0 x 0 when no logical size was set, and the real output size is used then.
        SDL_RenderGetLogicalSize(renderer, &width, &height);
        if (width <= 0 || height <= 0)
            SDL_GetRendererOutputSize(renderer, &width, &height);
        m_compositor = std::make_unique<WindowCompositor>(renderer, width, height);
    }
    resetClip();
}

SurfacePainter::~SurfacePainter()
{
    m_compositor.reset();
    // Moves the pictures' own textures into m_retired, so it must run before the loop that
    // destroys them.
    dropImageTextures();
    for (SDL_Texture* texture : m_retired)
        SDL_DestroyTexture(texture);
}

// Rounds the edges and takes the size from them, so boxes that touch in points also touch in
// pixels. At scale 1, boxes from 0 to 10.4 and from 10.4 to 20.8 become 0 to 10 and 10 to 21, with
// no gap or overlap.
SDL_Rect SurfacePainter::pixelRect(const Box& box) const
{
    Box mapped = m_toPixels.apply(box);
    int left = toPixel(mapped.x);
    int top = toPixel(mapped.y);
    return {left, top, toPixel(mapped.right()) - left, toPixel(mapped.bottom()) - top};
}

// Callers check m_clipEmpty first: while the clip is empty m_clip keeps its previous value, and a
// command recorded then would be drawn inside that old clip.
void SurfacePainter::fillPixels(const SDL_Rect& rect, Color color, SDL_BlendMode blend)
{
    if (rect.w <= 0 || rect.h <= 0 || color.a == 0)
        return;
    DrawCommand fill;
    fill.kind = DrawCommand::Kind::Fill;
    fill.blend = blend;
    fill.color = color;
    fill.clip = m_clip;
    fill.destination = rect;
    m_commands.push_back(fill);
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
    // A vertical gradient is one colour per pixel row. Runs of equal rows go out as one rectangle; this is
    // many times faster than the software renderer's shaded triangles (8 ms for a full 2x screen).
    auto rowColor = [&](int row) {
        // Sampled at the middle of the row: with 4 rows t is 0.125, 0.375, 0.625 and 0.875, so
        // neither end colour is hit exactly.
        float t = (static_cast<float>(row) + 0.5f) / static_cast<float>(r.h);
        auto mix = [t](Uint8 a, Uint8 b) {
            return static_cast<Uint8>(
                std::lround(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t));
        };
        return Color{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
    };
    // Between two opaque ends the mixed alpha is 255 in every row, so blending can be left out.
    SDL_BlendMode blend = top.a == 255 && bottom.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    int runStart = 0;
    Color runColor = rowColor(0);
    for (int row = 1; row <= r.h; ++row) {
        // The extra turn at r.h exists to close the last run; the colour chosen for it is not
        // drawn.
        Color color = row < r.h ? rowColor(row) : runColor;
        if (row < r.h && color == runColor)
            continue;
        fillPixels({r.x, r.y + runStart, r.w, row - runStart}, runColor, blend);
        runStart = row;
        runColor = color;
    }
}

void SurfacePainter::strokeRect(const Box& box, Color color, float width)
{
    if (m_clipEmpty || color.a == 0 || width <= 0)
        return;
    SDL_Rect r = pixelRect(box);
    // A thin line still gets one pixel: a width of 0.2 at scale 1 would round to 0 and vanish.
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

void SurfacePainter::drawImage(const std::filesystem::path& file, const Box& box, float alpha,
                               std::optional<Box> source)
{
    if (m_clipEmpty || alpha <= 0)
        return;
    const ImageTexture* image = imageTexture(file);
    if (!image)
        return;
    SDL_Rect destination = pixelRect(box);
    if (destination.w <= 0 || destination.h <= 0)
        return;
    Uint8 opacity = toByte(alpha);
    DrawCommand copy;
    copy.kind = DrawCommand::Kind::Copy;
    // Copying without blending is right only when neither the picture nor the requested alpha lets
    // anything show through.
    copy.blend = image->opaque && opacity == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    copy.color = Color{255, 255, 255, opacity};
    copy.clip = m_clip;
    copy.destination = destination;
    // The source box is relative to the picture, which may sit anywhere in an atlas page. With the
    // picture at (100, 40), a source at (8, 0) is read from (108, 40).
    copy.source = source ? SDL_Rect{image->area.x + toPixel(source->x), image->area.y + toPixel(source->y),
                                    toPixel(source->width), toPixel(source->height)}
                         : image->area;
    copy.texture = image->texture;
    copy.textureSerial = image->serial;
    copy.textureWidth = image->textureWidth;
    copy.textureHeight = image->textureHeight;
    copy.fromAtlas = static_cast<bool>(image->placement);
    m_commands.push_back(copy);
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
    DrawCommand copy;
    copy.kind = DrawCommand::Kind::Copy;
    // Only the alpha goes into the command; the text's red, green and blue went to the cache with
    // the request above.
    copy.color = Color{255, 255, 255, color.a};
    copy.clip = m_clip;
    copy.destination = destination;
    copy.source = rendered.source;
    copy.texture = rendered.texture;
    copy.textureSerial = rendered.serial;
    copy.textureWidth = rendered.textureWidth;
    copy.textureHeight = rendered.textureHeight;
    copy.fromAtlas = static_cast<bool>(rendered.placement);
    m_commands.push_back(copy);
}

// Replaces the current clip and does not narrow it, so a caller that nests clips has to intersect
// them itself.
void SurfacePainter::setClip(const Box& box) { clipToPixels(m_toPixels.apply(box)); }

void SurfacePainter::resetClip() { clipToPixels(m_bounds); }

void SurfacePainter::startFrame()
{
    m_texts.startFrame();
    m_commands.clear();
    resetClip();
}

void SurfacePainter::finishFrame()
{
    if (m_compositor)
        m_compositor->draw(m_commands);
    else
        drawEachCommand(m_renderer, m_commands);
    // What the frame drew is queued in the renderer, which holds the textures until it is flushed.
    if (!m_retired.empty()) {
        SDL_RenderFlush(m_renderer);
        for (SDL_Texture* texture : m_retired)
            SDL_DestroyTexture(texture);
        m_retired.clear();
    }
    // Comes after the commands have been sent, because they may name the atlas's pages.
    if (m_atlas)
        m_atlas->finishFrame();
}

// For when SDL has lost the contents of target textures but not the textures. Pictures and text
// stay cached, and only what the compositor kept is forgotten.
void SurfacePainter::texturesReset()
{
    if (m_compositor)
        m_compositor->forgetKept();
}

void SurfacePainter::texturesLost()
{
    if (m_compositor)
        m_compositor->texturesLost();
    // Returns the pictures' placements to the atlas, so it runs before the atlas is reset.
    // Textures outside the atlas go to m_retired and are destroyed by the next finishFrame().
    dropImageTextures();
    m_texts.clear();
    if (m_atlas)
        m_atlas->reset();
}

void SurfacePainter::clipToPixels(const Box& pixels)
{
    // Cutting to the bounds keeps drawing out of the letterbox bars, however large the requested
    // clip.
    Box visible = pixels.intersected(m_bounds);
    int left = toPixel(visible.x);
    int top = toPixel(visible.y);
    SDL_Rect rect{left, top, toPixel(visible.right()) - left, toPixel(visible.bottom()) - top};
    // Older SDL releases take an empty clip rectangle as "no clipping"; an empty clip is kept here and draws nothing.
    m_clipEmpty = rect.w <= 0 || rect.h <= 0;
    if (!m_clipEmpty)
        m_clip = rect;
}

// Finds the picture's texture or makes it on first use. The pointer leads into the cache, which a
// later call may empty, so use it before asking for another picture.
const SurfacePainter::ImageTexture* SurfacePainter::imageTexture(const std::filesystem::path& file)
{
    // A new generation in the library makes all the cached textures out of date, so they are
    // dropped together.
    if (m_images.generation() != m_imageGeneration) {
        dropImageTextures();
        m_imageGeneration = m_images.generation();
    }
    auto found = m_imageTextures.find(file.native());
    if (found != m_imageTextures.end())
        return &found->second;
    SDL_Surface* picture = m_images.surface(file);
    // A missing picture is not remembered: a download may bring it later.
    if (!picture)
        return nullptr;
    bool opaque = isWhollyOpaque(picture);
    bool small = picture->w <= kLargestAtlasPicture && picture->h <= kLargestAtlasPicture;
    // Small pictures go into the atlas when there is one. An empty placement, from a large
    // picture, direct output or an add() that found no place, leads on to a texture of its own.
    if (AtlasPlacement placed = m_atlas && small ? m_atlas->add(picture) : AtlasPlacement{}) {
        ImageTexture made{placed.texture,   placed.serial,     picture->w, picture->h, placed.source,
                          placed.pageWidth, placed.pageHeight, placed,     opaque};
        return &m_imageTextures.emplace(file.native(), made).first->second;
    }
    // An opaque picture in the frame's own format is copied row by row, with nothing to convert or blend.
    SDL_Surface* converted = opaque ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    // If the conversion failed, the picture is used as it is. Freeing a null surface below does
    // nothing.
    SDL_Texture* texture = SDL_CreateTextureFromSurface(m_renderer, converted ? converted : picture);
    SDL_FreeSurface(converted);
    // A failure is not cached, so the next draw of this picture tries again.
    if (!texture)
        return nullptr;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ImageTexture made{texture,    nextTextureSerial(), picture->w, picture->h, SDL_Rect{0, 0, picture->w, picture->h},
                      picture->w, picture->h,          {},         opaque};
    return &m_imageTextures.emplace(file.native(), made).first->second;
}

// Can run in the middle of a frame, through imageTexture(), so textures outside the atlas are set
// aside here and not destroyed.
void SurfacePainter::dropImageTextures()
{
    // Commands of the frame being recorded may still name them.
    for (auto& [file, image] : m_imageTextures) {
        if (image.placement)
            m_atlas->release(image.placement);
        else
            m_retired.push_back(image.texture);
    }
    m_imageTextures.clear();
}

} // namespace wk
