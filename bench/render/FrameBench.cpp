// Frame time of a busy headless scene at 2x through the display list, against the same primitives
// drawn with direct SDL calls (the floor).

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/render/SdlRenderer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace wk;

// Pixels per point, shared by the picture files, the engine's window and the direct surface. The
// 320 by 480 stage becomes 640 by 960 pixels.
constexpr int kScale = 2;
constexpr int kWarmUpFrames = 100;
constexpr int kFrames = 1000;
constexpr int kRounds = 3;

// A filled box in stage points. The clipped flag sends it to the clipped group instead of the
// stage itself.
struct RectItem {
    Box box;
    Color color;
    bool clipped;
};
// The name is the plain one, such as picture3.png. The file on disk carries the @2x suffix.
struct PictureItem {
    std::string name;
    Box box;
};
// One line of text, with origin as its top left corner in points. The size isn't stored, since it
// is known only once the line is rendered.
struct TextItem {
    std::string line;
    FontSpec font;
    Point origin;
    Color color;
    bool clipped;
};

// The scene as plain data, so both ways of drawing it draw the same thing.
struct SceneRecipe {
    Gradient background{Color::rgb(0x17212D), Color::rgb(0x0A0E13)};
    // Covers y 300 to 420 over the full stage width. The clipped items are placed to cross its
    // edges.
    Box clip{0, 300, 320, 120};
    std::vector<RectItem> rects;
    std::vector<PictureItem> pictures;
    std::vector<TextItem> texts;
};

// Builds the scene by arithmetic alone, with no random numbers, so every run draws the same thing
// and figures can be compared between runs.
SceneRecipe makeRecipe()
{
    SceneRecipe scene;
    for (int i = 0; i < 30; ++i) {
        // Rects 20 to 29 step down from y 290 to 416 at a height of 24. The first is cut by the
        // clip's top at 300 and the last by its bottom at 420, so clipping has real work to do.
        bool clipped = i >= 20;
        float x = static_cast<float>(10 + (i % 6) * 50);
        float y = clipped ? static_cast<float>(290 + (i - 20) * 14) : static_cast<float>(20 + (i / 6) * 30);
        // The step is small enough that no colour channel carries into the next: i = 29 gives
        // 0xBB8D63. Alpha 220 makes each rect a blend rather than a plain copy.
        scene.rects.push_back(
            {Box{x, y, 44, 24}, Color::rgb(0x2A3646 + static_cast<std::uint32_t>(i) * 0x050301, 220), clipped});
    }
    // Five columns by three rows. The last row ends at y 286, above the clipped area.
    for (int i = 0; i < 15; ++i)
        scene.pictures.push_back(
            {"picture" + std::to_string(i) + ".png",
             Box{static_cast<float>(8 + (i % 5) * 62), static_cast<float>(170 + (i / 5) * 40), 56, 36}});
    for (int i = 0; i < 40; ++i) {
        bool clipped = i >= 30;
        // The two remainders together give all four mixes of bold or regular at 14 or 12 points,
        // so several fonts are in use in one frame.
        FontSpec font{i % 3 == 0 ? kSystemFontBold : kSystemFont, i % 2 == 0 ? 14.0f : 12.0f};
        // Clipped lines run from y 295 to 421, so the first crosses the clip's top and the last
        // starts just below its bottom. The others form two columns of 15 lines, the lower ones
        // lying over the pictures.
        Point origin = clipped ? Point{170, static_cast<float>(295 + (i - 30) * 14)}
                               : Point{static_cast<float>(12 + (i % 2) * 160), static_cast<float>(20 + (i / 2) * 14)};
        scene.texts.push_back({"Seed " + std::to_string(1000 + i * 37) + " by player" + std::to_string(i), font, origin,
                               Color::rgb(i % 2 ? 0xEEF2F6 : 0x8B97A6), clipped});
    }
    return scene;
}

// Pictures with soft alpha, written once as "@2x" files.
void writePictures(const SceneRecipe& scene, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < scene.pictures.size(); ++i) {
        auto& picture = scene.pictures[i];
        // Files are written at full pixel size, 112 by 72 for a 56 by 36 point box, so drawing at
        // this scale needs no resizing.
        int w = static_cast<int>(picture.box.width) * kScale;
        int h = static_cast<int>(picture.box.height) * kScale;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        auto* pixels = static_cast<Uint32*>(surface->pixels);
        // The pitch is in bytes and is divided by 4 to step in 32-bit pixels. Alpha runs from 128
        // to 255, so the pictures have to be blended. Red may pass 255 and wraps, which only
        // changes the pattern.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[y * surface->pitch / 4 + x] = SDL_MapRGBA(
                    surface->format, static_cast<Uint8>(x * 2 + static_cast<int>(i) * 10), static_cast<Uint8>(y * 3),
                    static_cast<Uint8>(200 - static_cast<int>(i) * 5), static_cast<Uint8>(128 + (x + y) % 128));
        std::filesystem::path name = picture.name;
        IMG_SavePNG(surface, (folder / (name.stem().string() + "@2x.png")).c_str());
        SDL_FreeSurface(surface);
    }
}

// Turns the recipe into display objects once. The timed frames then render this same tree again
// without rebuilding it.
void buildDisplayList(Engine& engine, const SceneRecipe& scene)
{
    Group& stage = engine.stage();
    auto& background = stage.add<Rect>(320, 480);
    background.gradient = scene.background;
    // The group gets a clip but no position here, and recipe coordinates are passed unchanged to
    // whichever parent an item has.
    auto& list = stage.add<Group>();
    list.clip = scene.clip;
    for (auto& item : scene.rects) {
        auto& rect = (item.clipped ? list : stage).add<Rect>(item.box.width, item.box.height, item.color);
        rect.setPosition(item.box.x, item.box.y);
    }
    for (auto& item : scene.pictures)
        stage.add<Image>(engine.images(), ImageSource{item.name}, Size{item.box.width, item.box.height})
            .setPosition(item.box.x, item.box.y);
    for (auto& item : scene.texts)
        (item.clipped ? list : stage)
            .add<Text>(engine.fonts(), item.line, TextStyle{item.font, item.color})
            .setPosition(item.origin.x, item.origin.y);
}

// Converts points to pixels by rounding the edges and taking the size as their difference, so
// boxes that touch in points still touch in pixels. With x 10.2 and width 0.7 the edges are 20 and
// 22, a width of 2, where rounding the width alone would give 1.
SDL_Rect pixels(const Box& box)
{
    auto px = [](float v) { return static_cast<int>(std::lround(v * kScale)); };
    return {px(box.x), px(box.y), px(box.right()) - px(box.x), px(box.bottom()) - px(box.y)};
}

// The same frame with SDL calls only: textures made beforehand, no display list, no caches.
class DirectScene {
public:
    // Loads the picture files, so writePictures has to run first. Textures are added in recipe
    // order, and draw relies on index i meaning the same item in the recipe and in the texture
    // lists.
    DirectScene(const SceneRecipe& scene, FontLibrary& fonts, const std::filesystem::path& folder)
        : m_recipe(scene)
    {
        // A format without alpha, since the finished frame is opaque. The software renderer draws
        // straight into this surface.
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, 320 * kScale, 480 * kScale, 32, SDL_PIXELFORMAT_RGB888);
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        for (auto& item : scene.pictures) {
            std::filesystem::path name = item.name;
            SDL_Surface* loaded = IMG_Load((folder / (name.stem().string() + "@2x.png")).c_str());
            m_pictures.push_back(SDL_CreateTextureFromSurface(m_renderer, loaded));
            SDL_FreeSurface(loaded);
        }
        for (auto& item : scene.texts) {
            SDL_Color ink{item.color.r, item.color.g, item.color.b, 255};
            // Lines are rendered through the engine's font library, so both ways of drawing use
            // the same fonts.
            SDL_Surface* line = TTF_RenderUTF8_Blended(fonts.font(item.font), item.line.c_str(), ink);
            m_texts.push_back(SDL_CreateTextureFromSurface(m_renderer, line));
            // The rendered line is already in pixels. Dividing by the scale and letting pixels
            // multiply again keeps its size: 101 pixels become 50.5 points and then 101 again.
            m_textRects.push_back(pixels(Box{item.origin.x, item.origin.y, static_cast<float>(line->w) / kScale,
                                             static_cast<float>(line->h) / kScale}));
            SDL_FreeSurface(line);
        }
    }
    // Textures belong to the renderer and the renderer draws into the surface, so they are
    // released in that order.
    ~DirectScene()
    {
        for (auto* texture : m_pictures)
            SDL_DestroyTexture(texture);
        for (auto* texture : m_texts)
            SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(m_renderer);
        SDL_FreeSurface(m_surface);
    }

    void draw()
    {
        SDL_Rect screen{0, 0, m_surface->w, m_surface->h};
        SDL_Rect clip = pixels(m_recipe.clip);
        // The clip is renderer state that outlasts a call, so each change of layer sets it
        // explicitly.
        SDL_RenderSetClipRect(m_renderer, &screen);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        drawGradient(screen.h);
        // In display-list order: unclipped rects, then the clipped group, then pictures and texts on the stage.
        for (auto& item : m_recipe.rects)
            if (!item.clipped)
                fill(item);
        SDL_RenderSetClipRect(m_renderer, &clip);
        for (auto& item : m_recipe.rects)
            if (item.clipped)
                fill(item);
        for (std::size_t i = 0; i < m_recipe.texts.size(); ++i)
            if (m_recipe.texts[i].clipped)
                SDL_RenderCopy(m_renderer, m_texts[i], nullptr, &m_textRects[i]);
        // Back to the full screen before the stage's pictures and texts, which would otherwise be
        // cut to the group's area.
        SDL_RenderSetClipRect(m_renderer, &screen);
        for (std::size_t i = 0; i < m_recipe.pictures.size(); ++i) {
            SDL_Rect destination = pixels(m_recipe.pictures[i].box);
            SDL_RenderCopy(m_renderer, m_pictures[i], nullptr, &destination);
        }
        for (std::size_t i = 0; i < m_recipe.texts.size(); ++i)
            if (!m_recipe.texts[i].clipped)
                SDL_RenderCopy(m_renderer, m_texts[i], nullptr, &m_textRects[i]);
        // SDL may queue draw commands. Flushing makes them run inside the timed call instead of
        // spilling into a later one.
        SDL_RenderFlush(m_renderer);
    }

    // The background as shaded triangles, the software renderer's own gradient.
    void drawGradientGeometry()
    {
        Color top = m_recipe.background.top;
        Color bottom = m_recipe.background.bottom;
        auto w = static_cast<float>(m_surface->w);
        auto h = static_cast<float>(m_surface->h);
        SDL_Vertex corners[4] = {{{0, 0}, {top.r, top.g, top.b, top.a}, {0, 0}},
                                 {{w, 0}, {top.r, top.g, top.b, top.a}, {0, 0}},
                                 {{w, h}, {bottom.r, bottom.g, bottom.b, bottom.a}, {0, 0}},
                                 {{0, h}, {bottom.r, bottom.g, bottom.b, bottom.a}, {0, 0}}};
        // Two triangles sharing the diagonal from corner 0 to corner 2 cover the screen. The top
        // corners and the bottom corners each share a colour, so the shading changes only
        // downwards.
        int triangles[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(m_renderer, nullptr, corners, 4, triangles, 6);
        SDL_RenderFlush(m_renderer);
    }

private:
    // The background as opaque rows of one colour each, the fastest way SDL offers.
    void drawGradient(int height)
    {
        Color top = m_recipe.background.top;
        Color bottom = m_recipe.background.bottom;
        // The rows are opaque, so they can overwrite what is there without the cost of blending.
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        for (int row = 0; row < height; ++row) {
            // Samples each row at its centre. With 960 rows, t goes from about 0.0005 to 0.9995,
            // so the blend is symmetric between top and bottom.
            float t = (static_cast<float>(row) + 0.5f) / static_cast<float>(height);
            auto mix = [t](Uint8 a, Uint8 b) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
            SDL_SetRenderDrawColor(m_renderer, mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255);
            SDL_Rect line{0, row, m_surface->w, 1};
            SDL_RenderFillRect(m_renderer, &line);
        }
        // The translucent rects drawn next depend on blending being on again.
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    }

    void fill(const RectItem& item)
    {
        SDL_Rect r = pixels(item.box);
        SDL_SetRenderDrawColor(m_renderer, item.color.r, item.color.g, item.color.b, item.color.a);
        SDL_RenderFillRect(m_renderer, &r);
    }

    // Held by reference, so the recipe must outlive this object and keep its item order.
    const SceneRecipe& m_recipe;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::vector<SDL_Texture*> m_pictures;
    std::vector<SDL_Texture*> m_texts;
    // Pixel rectangles matching m_texts index for index, worked out once so that draw does no
    // measuring.
    std::vector<SDL_Rect> m_textRects;
};

// Frame times in milliseconds.
struct Figures {
    double p50 = 0;
    double p99 = 0;
};

// Runs the frame untimed first, so caches filled on early frames don't count, then times each of
// the following frames on its own.
Figures measure(const std::function<void()>& frame)
{
    for (int i = 0; i < kWarmUpFrames; ++i)
        frame();
    std::vector<double> ms;
    ms.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        auto start = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With 1000 sorted samples these are index 500 and index 990, so nine samples lie above the
    // p99.
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

} // namespace

int main()
{
    // A fixed folder that stays after the run, because the screenshot is left there to be looked
    // at.
    auto folder = std::filesystem::temp_directory_path() / "worldkeys-render-bench";
    SceneRecipe scene = makeRecipe();
    writePictures(scene, folder);

    DisplayConfig display;
    display.windowScale = kScale;
    // DirectScene draws no status bar, so the engine must not draw one either.
    display.statusBar = StatusBarStyle::Hidden;
    Engine engine(EngineConfig{ClockMode::Virtual, display, AssetFolders{folder, folder, folder}});
    SdlRenderer renderer(RenderTarget::Headless, engine.display(), engine.fonts(), engine.images());
    buildDisplayList(engine, scene);
    DirectScene direct(scene, engine.fonts(), folder);

    std::printf("busy scene at %dx: %zu texts, %zu pictures, %zu rects, a gradient, a clipped group; %d frames\n",
                kScale, scene.texts.size(), scene.pictures.size(), scene.rects.size(), kFrames);
    // The two ways take turns within each round, so a slow spell of the machine is less likely to
    // hit just one of them. A ratio above 1 means the display list is slower.
    for (int round = 1; round <= kRounds; ++round) {
        Figures ours = measure([&] { renderer.render(engine.stage(), engine.overlay()); });
        Figures floor = measure([&] { direct.draw(); });
        std::printf("round %d  display list: p50 %.3f ms  p99 %.3f ms   direct SDL: p50 %.3f ms  p99 %.3f ms   ratio "
                    "p50 %.2f  p99 %.2f\n",
                    round, ours.p50, ours.p99, floor.p50, floor.p99, ours.p50 / floor.p50, ours.p99 / floor.p99);
    }
    Figures geometry = measure([&] { direct.drawGradientGeometry(); });
    std::printf("for reference, the full-screen gradient as SDL_RenderGeometry alone: p50 %.3f ms\n", geometry.p50);
    // Shows the display list's picture. The gradient measured just before went to DirectScene's
    // own surface.
    renderer.screenshot(folder / "scene.png");
    std::printf("the scene as drawn: %s\n", (folder / "scene.png").c_str());
    return 0;
}
