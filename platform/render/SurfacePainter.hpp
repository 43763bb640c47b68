#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/ImageLibrary.hpp"
#include "platform/display/Painter.hpp"
#include "platform/render/TextTextureCache.hpp"

#include <SDL2/SDL_rect.h>

#include <filesystem>
#include <map>

struct SDL_Renderer;
struct SDL_Texture;

namespace wk {

// Carries out the display list's drawing operations with one SDL renderer, mapping stage points to its
// pixels. Pictures and lines of text become textures of that renderer once and are reused every frame.
class SurfacePainter final : public Painter {
public:
    // Text textures are kept up to this many content areas' worth of pixels: a scene change draws two
    // screens at once, and what is on show must not fall out of the cache while it is drawn.
    static constexpr std::size_t kTextCacheScreens = 1;

    // Nothing is drawn outside pixelBounds (the content's area; letterbox bars stay empty).
    SurfacePainter(SDL_Renderer* renderer, const Transform& toPixels, const Box& pixelBounds, FontLibrary& fonts,
                   ImageLibrary& images);
    ~SurfacePainter() override;
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;

    void fillRect(const Box& box, Color color) override;
    void fillGradient(const Box& box, Color top, Color bottom) override;
    void strokeRect(const Box& box, Color color, float width) override;
    void drawImage(const std::filesystem::path& file, const Box& box, float alpha,
                   std::optional<Box> source = std::nullopt) override;
    void drawText(const FontSpec& font, const std::string& line, Point origin, Point scale, Color color) override;
    void setClip(const Box& box) override;

    // Lets the whole content area be drawn again, as at the start of a frame.
    void resetClip();
    // A new frame: the whole content area may be drawn, and texts drawn before now may make room.
    void startFrame();

private:
    // Edges are rounded one by one, so boxes that touch in points touch in pixels.
    SDL_Rect pixelRect(const Box& box) const;
    void fillPixels(const SDL_Rect& rect, Color color);
    void clipToPixels(const Box& pixels);
    struct ImageTexture {
        SDL_Texture* texture = nullptr;
        // A picture without transparency drawn at full opacity is copied, not blended: the cost of the
        // large screenshots.
        bool opaque = false;
    };
    const ImageTexture* imageTexture(const std::filesystem::path& file);
    void dropImageTextures();

    SDL_Renderer* m_renderer;
    Transform m_toPixels;
    Box m_bounds;
    FontLibrary& m_fonts;
    ImageLibrary& m_images;
    std::map<std::filesystem::path, ImageTexture> m_imageTextures;
    unsigned m_imageGeneration;
    TextTextureCache m_texts;
    SDL_Rect m_clip{};
    bool m_clipSet = false;
    bool m_clipEmpty = false;
};

} // namespace wk
