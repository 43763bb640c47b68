#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/ImageLibrary.hpp"
#include "platform/display/Painter.hpp"
#include "platform/render/DrawCommand.hpp"
#include "platform/render/TextTextureCache.hpp"
#include "platform/render/TextureAtlas.hpp"
#include "platform/render/WindowCompositor.hpp"

#include <SDL2/SDL_rect.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace wk {

// Carries out the display list's drawing operations with one SDL renderer, mapping stage points to its
// pixels. Pictures and lines of text become textures of that renderer once and are reused every frame.
// A frame is recorded as a list of commands between startFrame() and finishFrame(), which draws it: one SDL
// call per command on a surface whose pixels are compared, or through a WindowCompositor in a window, where
// small pictures and lines of text share the pages of an atlas so a screen's rows go out in a few calls.
class SurfacePainter final : public Painter {
public:
    enum class Output { EachCommand, Composited };

    // Text textures are kept up to this many content areas' worth of pixels: a scene change draws two
    // screens at once, and what is on show must not fall out of the cache while it is drawn.
    static constexpr std::size_t kTextCacheScreens = 1;
    // Pictures up to this many pixels a side go into the atlas (icons, stars, buttons); larger ones such as
    // screenshots keep a texture of their own.
    static constexpr int kLargestAtlasPicture = 256;
    static constexpr int kAtlasPageSize = 1024;

    // Nothing is drawn outside pixelBounds (the content's area; letterbox bars stay empty).
    SurfacePainter(SDL_Renderer* renderer, const Transform& toPixels, const Box& pixelBounds, FontLibrary& fonts,
                   ImageLibrary& images, Output output = Output::EachCommand);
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
    // Draws what was recorded since startFrame() over what the renderer holds.
    void finishFrame();
    // The window lost what its textures held: the compositor's kept bottom is drawn anew.
    void texturesReset();
    // The renderer lost every texture: pictures and lines are made again when next drawn.
    void texturesLost();
    // How many SDL drawing calls the last frame took in a window; 0 on a surface.
    std::size_t lastFrameDrawCalls() const { return m_compositor ? m_compositor->drawCalls() : 0; }
    const DrawList& lastFrame() const { return m_commands; }

private:
    // Edges are rounded one by one, so boxes that touch in points touch in pixels.
    SDL_Rect pixelRect(const Box& box) const;
    void fillPixels(const SDL_Rect& rect, Color color, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
    void clipToPixels(const Box& pixels);
    struct ImageTexture {
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        int width = 0;
        int height = 0;
        // Where the picture is in the texture, and the texture's size (an atlas page's, when it is in one).
        SDL_Rect area{};
        int textureWidth = 0;
        int textureHeight = 0;
        AtlasPlacement placement;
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
    // By the file's text: comparing paths part by part was a good share of drawing a frame.
    std::unordered_map<std::string, ImageTexture> m_imageTextures;
    unsigned m_imageGeneration;
    // Before the text cache, which places lines in it.
    std::unique_ptr<TextureAtlas> m_atlas;
    TextTextureCache m_texts;
    std::unique_ptr<WindowCompositor> m_compositor;
    DrawList m_commands;
    // Pictures dropped while a frame is recorded are destroyed once it is drawn.
    std::vector<SDL_Texture*> m_retired;
    SDL_Rect m_clip{};
    bool m_clipEmpty = false;
};

} // namespace wk
