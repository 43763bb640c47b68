#pragma once

#include "platform/display/DisplayConfig.hpp"
#include "platform/display/FontLibrary.hpp"
#include "platform/display/ImageLibrary.hpp"
#include "platform/render/RenderTarget.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/ScreenMapping.hpp"
#include "platform/render/StatusBar.hpp"
#include "platform/render/SurfacePainter.hpp"
#include "platform/render/WindowFit.hpp"

#include <memory>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace wk {

// Headless, draws every frame into an RGB surface with SDL's software renderer, so screenshots come out the
// same on every machine. In a window the same drawing code goes straight to the window's own (GPU) renderer,
// with pictures and lines of text kept there as textures; a screenshot of a window draws its last frame
// once more through the software path, so it is exactly the headless picture.
//
// The stage is drawn through its own transform, so the stage offset (the engine sets stage.y) moves the
// stage only: the overlay's native controls and the status bar stay where the phone's system draws them.
// The screen geometry is fixed when the renderer is made; the status bar style is read every frame.
class SdlRenderer final : public Renderer {
public:
    // The config is kept by reference (the engine's lives as long as its renderer).
    SdlRenderer(RenderTarget target, const DisplayConfig& config, FontLibrary& fonts, ImageLibrary& images);
    SdlRenderer(RenderTarget, const DisplayConfig&&, FontLibrary&, ImageLibrary&) = delete;
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // False when the surface or the window could not be made; the reason went to stderr.
    bool isReady() const { return m_painter != nullptr; }
    RenderTarget target() const { return m_target; }
    const ScreenMapping& mapping() const { return m_mapping; }
    // A pixel of the last frame drawn through the software path (headless: every frame); black outside it.
    Color pixelAt(int x, int y) const;
    // How many SDL drawing calls the window's last frame took; 0 headless.
    std::size_t lastFrameDrawCalls() const { return m_windowPainter ? m_windowPainter->lastFrameDrawCalls() : 0; }

    bool pumpEvents(InputDispatcher& input) override;
    bool waitForInput(double timeoutMs) override;
    void wake() override;
    void render(const Group& stage, const Group& overlay) override;
    bool screenshot(const std::filesystem::path& png) override;
    bool capture(const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg) override;

private:
    bool openWindow();
    void drawFrame(SurfacePainter& painter, SDL_Renderer* renderer, const Group& stage, const Group& overlay);
    // The last frame again in the window, which lost its picture.
    void redrawWindow();
    // The window was given a new size: where the frame goes in it.
    void fitWindow();
    // A window pixel as a point of the content.
    Point pointerAt(int windowX, int windowY) const;

    RenderTarget m_target;
    const DisplayConfig& m_config;
    FontLibrary& m_fonts;
    ImageLibrary& m_images;
    ScreenMapping m_mapping;
    WindowFit m_fit;
    StatusBar m_statusBar;
    SDL_Surface* m_frame = nullptr;
    SDL_Renderer* m_frameRenderer = nullptr;
    std::unique_ptr<SurfacePainter> m_painter;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_windowRenderer = nullptr;
    std::unique_ptr<SurfacePainter> m_windowPainter;
    // What the last frame drew, for drawing it again; the engine keeps both as long as its renderer.
    const Group* m_lastStage = nullptr;
    const Group* m_lastOverlay = nullptr;
    bool m_pointerDown = false;
};

} // namespace wk
