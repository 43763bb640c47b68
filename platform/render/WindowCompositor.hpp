#pragma once

#include "platform/render/DrawCommand.hpp"

#include <cstddef>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace wk {

// Draws frames into a window's (GPU) renderer as few calls as SDL allows: runs of commands that share a
// texture (or none), a blend mode and a clip go out as one SDL_RenderGeometry, fills included in a run of
// atlas pictures, and a command that can change no pixel is left out.
//
// What did not change since the last frame is kept drawn in a texture of the frame's size and copied whole,
// instead of being blended again: the frame's first commands (the background, a screen's panels while its
// list scrolls) and its last ones (bars drawn over the list), when what lies between them reaches none of the
// last ones' pixels. Between them only what changed is drawn, clipped to leave out what the bars hide.
// A texture that every copy of a frame draws at its own size samples its nearest texel: the same pixels,
// and a fraction of the work for a GL that draws on the processor.
class WindowCompositor {
public:
    // Drawing below this many pixels is not worth a texture of the frame's size.
    static constexpr double kLeastKeptScreens = 1.0;
    // What is kept is drawn again to keep more only when that saves this much of a screen's pixels a frame.
    static constexpr double kLeastGrowthScreens = 0.25;

    WindowCompositor(SDL_Renderer* renderer, int width, int height);
    ~WindowCompositor();
    WindowCompositor(const WindowCompositor&) = delete;
    WindowCompositor& operator=(const WindowCompositor&) = delete;

    // Draws a complete frame over the cleared window.
    void draw(const DrawList& commands);
    // What is kept is drawn again when next needed (the renderer lost its textures' contents).
    void forgetKept();
    // The renderer lost every texture: the kept one is made again when next needed.
    void texturesLost();
    // How many of the last frame's first and last commands came from the kept texture instead of being drawn.
    std::size_t keptBottomCommands() const { return m_used.bottom; }
    std::size_t keptTopCommands() const { return m_used.top; }
    // How many SDL drawing calls the last frame took, the kept texture's copy and its drawing included.
    std::size_t drawCalls() const { return m_calls; }

private:
    // How many of a frame's first and last commands the kept texture stands for.
    struct Split {
        std::size_t bottom = 0;
        std::size_t top = 0;
    };

    // Each texture the frame copies from samples its nearest texel when every copy of it is one for one.
    void sampleFor(const DrawList& commands);
    // What the kept texture stands for in this frame, drawn anew if that keeps more; m_middle then holds
    // the commands to draw over it.
    Split keptFor(const DrawList& commands);
    // The commands between the split's parts as they are to be drawn: clipped out of what the top hides,
    // those that change no pixel left out. False when one of them reaches a pixel the top draws, so the top
    // cannot be drawn before them.
    bool middleUnder(const DrawList& commands, Split split, DrawList& middle) const;
    bool makeKept(const DrawList& commands, Split split);
    void drawBatched(const DrawCommand* first, const DrawCommand* end);
    // The run's texture is textured's (none when null); fills draw from its white pixels.
    void drawRun(const DrawCommand* first, const DrawCommand* end, const DrawCommand* textured, SDL_BlendMode blend);

    SDL_Renderer* m_renderer;
    int m_width;
    int m_height;
    SDL_Texture* m_kept = nullptr;
    DrawList m_keptBottom;
    DrawList m_keptTop;
    DrawList m_lastFrame;
    DrawList m_middle;
    DrawList m_candidateMiddle;
    Split m_used;
    std::size_t m_calls = 0;
    std::unordered_map<SDL_Texture*, bool> m_nearest;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

} // namespace wk
