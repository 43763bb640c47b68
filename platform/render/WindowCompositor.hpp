#pragma once

#include "platform/render/DrawCommand.hpp"

#include <cstddef>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace wk {

// Draws frames into a window's (GPU) renderer as few calls as SDL allows: runs of commands that share a
// texture (or none), a blend mode and a clip go out as one SDL_RenderGeometry, fills included in a run of
// atlas pictures. What lies at the bottom of
// the frame and did not change since the last one (the background, a screen's panels while its list
// scrolls) is kept drawn in a texture of the frame's size and copied whole, instead of being blended again.
class WindowCompositor {
public:
    // Drawing below this many pixels is not worth a texture of the frame's size.
    static constexpr double kLeastKeptScreens = 1.0;

    WindowCompositor(SDL_Renderer* renderer, int width, int height);
    ~WindowCompositor();
    WindowCompositor(const WindowCompositor&) = delete;
    WindowCompositor& operator=(const WindowCompositor&) = delete;

    // Draws a complete frame over the cleared window.
    void draw(const DrawList& commands);
    // The kept bottom is drawn again when next needed (the renderer lost its textures' contents).
    void forgetKeptBottom();
    // The renderer lost every texture: the kept bottom's is made again when next needed.
    void texturesLost();
    // How many commands the last frame took from the kept bottom instead of drawing them.
    std::size_t keptCommands() const { return m_keptUsed; }
    // How many SDL drawing calls the last frame took, the kept bottom's copy and its drawing included.
    std::size_t drawCalls() const { return m_calls; }

private:
    // How many of the frame's first commands are the kept bottom, drawn anew if need be; 0 for none.
    std::size_t keptBottomFor(const DrawList& commands);
    void drawBatched(const DrawCommand* first, const DrawCommand* end);
    // The run's texture is textured's (none when null); fills draw from its white pixels.
    void drawRun(const DrawCommand* first, const DrawCommand* end, const DrawCommand* textured, SDL_BlendMode blend);

    SDL_Renderer* m_renderer;
    int m_width;
    int m_height;
    SDL_Texture* m_bottom = nullptr;
    DrawList m_bottomCommands;
    DrawList m_lastFrame;
    std::size_t m_keptUsed = 0;
    std::size_t m_calls = 0;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

} // namespace wk
