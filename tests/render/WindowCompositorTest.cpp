/*
 * Draws small frames through a WindowCompositor and compares the pixels with the same commands
 * drawn one call at a time. The frames are lists of DrawCommand built by helpers, bottom layer
 * first, and go to a software renderer whose surface can be read directly. Besides the pixels, the
 * tests read the compositor's counters: how many commands at the bottom and top of a frame were
 * kept from earlier ones, and how many draw calls were made. Kept layers depend on the frames
 * before, so the order of the steps in a test matters wherever one compositor draws them all.
 */
#include "platform/render/WindowCompositor.hpp"
#include "platform/render/DrawReplay.hpp"
#include "platform/render/TextureAtlas.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace wk::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr SDL_Rect kWhole{0, 0, kWidth, kHeight};

// Leaves the kind and the blend mode at DrawCommand's defaults. The tests count on this being a
// blended fill; opaqueFill further down switches the blending off.
DrawCommand fill(SDL_Rect where, Color color, SDL_Rect clip = kWhole)
{
    DrawCommand command;
    command.color = color;
    command.clip = clip;
    command.destination = where;
    return command;
}

// A software surface standing in for the window: the compositor only needs a renderer with target textures.
class WindowCompositorTest : public testing::Test {
protected:
    void SetUp() override
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        // The renderer draws straight into the surface's memory, which is why pixel() can read
        // results without SDL_RenderReadPixels.
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    // GoogleTest runs this even when the assertion in SetUp failed, so both pointers may still be
    // null. The renderer goes first because it draws into the surface.
    void TearDown() override
    {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }

    void drawFrame(WindowCompositor& compositor, const DrawList& commands)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        compositor.draw(commands);
        // SDL may queue draw calls. Without the flush the surface could still hold the previous
        // frame when a test reads its pixels.
        SDL_RenderFlush(renderer);
    }

    Color pixel(int x, int y) const { return pixelOf(surface, x, y); }

    // Steps down by the pitch in bytes, since rows may be padded, then across in whole 32-bit
    // pixels. It therefore fits only surfaces with four bytes per pixel.
    static Color pixelOf(SDL_Surface* from, int x, int y)
    {
        auto* row = static_cast<const Uint8*>(from->pixels) + y * from->pitch;
        Color c;
        SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], from->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }

    // The largest difference of a colour channel anywhere between what the compositor drew last and the
    // same frame drawn one call per command by the renderer its textures belong to.
    int worstAgainstOneCallEach(const DrawList& frame)
    {
        // The reference frame is drawn over the same surface, so the compositor's result has to be
        // copied first. Afterwards the surface holds the reference, and pixel() no longer shows
        // what the compositor drew.
        SDL_Surface* drawn = SDL_DuplicateSurface(surface);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawEachCommand(renderer, frame);
        SDL_RenderFlush(renderer);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Color got = pixelOf(drawn, x, y);
                Color want = pixel(x, y);
                // Alpha is not compared, because the window surface's RGB888 format stores none.
                for (auto [g, w] : {std::pair{got.r, want.r}, std::pair{got.g, want.g}, std::pair{got.b, want.b}})
                    worst = std::max(worst, std::abs(int{g} - int{w}));
            }
        }
        SDL_FreeSurface(drawn);
        return worst;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Two full-size layers at the bottom (a background, a translucent panel) under a bar that moves each frame.
DrawList frameWithBarAt(int barY, Color background = {40, 80, 120, 255})
{
    // Only the last command depends on barY. Two frames with the same background therefore share
    // their first two commands, which is the 2 expected as kept below.
    return {fill(kWhole, background), fill({0, 8, kWidth, 32}, {200, 200, 200, 128}),
            fill({4, barY, 20, 6}, {250, 10, 10, 255}, {0, 8, kWidth, 32})};
}

TEST_F(WindowCompositorTest, KeepsTheUnchangedBottomAndDrawsWhatMovesOverIt)
{
    WindowCompositor compositor(renderer, kWidth, kHeight);
    struct Step {
        std::string what;
        DrawList frame;
        // How many commands, counted from the bottom, must come from the kept texture in this
        // step.
        std::size_t kept;
        int barY;
    };
    // The steps build on each other. In the last one the very first command differs from the frame
    // before, so the unchanged panel above it cannot be kept either and the count drops to 0.
    std::vector<Step> steps{
        {"a first frame has nothing to share", frameWithBarAt(10), 0, 10},
        {"the bottom two layers are kept once a frame repeats them", frameWithBarAt(20), 2, 20},
        {"and copied while the bar goes on moving", frameWithBarAt(30), 2, 30},
        {"a new background is drawn, not the kept one", frameWithBarAt(12, {10, 120, 10, 255}), 0, 12},
    };
    for (const Step& step : steps) {
        drawFrame(compositor, step.frame);
        EXPECT_EQ(compositor.keptBottomCommands(), step.kept) << step.what;
        // Where the bar is, where the panel is and where only the background shows: as drawn one by one.
        SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        // A second surface with its own renderer leaves the compositor's target alone between
        // steps. That works here because these frames hold only fills and no texture tied to the
        // first renderer.
        SDL_Renderer* direct = SDL_CreateSoftwareRenderer(expected);
        SDL_SetRenderDrawColor(direct, 0, 0, 0, 255);
        SDL_RenderClear(direct);
        drawEachCommand(direct, step.frame);
        SDL_RenderFlush(direct);
        // With the bar at y 10 the first point is (10, 13), inside its 20x6 area. The point (40,
        // 20) lies right of the bar on the panel, and (40, 44) lies below the panel, which ends at
        // y 39.
        for (SDL_Point at : {SDL_Point{10, step.barY + 3}, SDL_Point{40, 20}, SDL_Point{40, 44}}) {
            auto* row = static_cast<const Uint8*>(expected->pixels) + at.y * expected->pitch;
            Color want;
            SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[at.x], expected->format, &want.r, &want.g, &want.b,
                        &want.a);
            Color got = pixel(at.x, at.y);
            for (auto [a, b] : {std::pair{got.r, want.r}, std::pair{got.g, want.g}, std::pair{got.b, want.b}})
                EXPECT_NEAR(a, b, 2) << step.what << " at " << at.x << "," << at.y;
        }
        SDL_DestroyRenderer(direct);
        SDL_FreeSurface(expected);
    }
}

TEST_F(WindowCompositorTest, KeepsNothingSmallerThanAScreen)
{
    WindowCompositor compositor(renderer, kWidth, kHeight);
    // The lower fill covers 64x24, half the screen. Both frames are identical, so a count of 0 can
    // only be due to the size and not to a change.
    DrawList frame{fill({0, 0, kWidth, kHeight / 2}, {40, 80, 120, 255}), fill({4, 30, 20, 6}, {250, 10, 10, 255})};
    drawFrame(compositor, frame);
    drawFrame(compositor, frame);
    EXPECT_EQ(compositor.keptBottomCommands(), 0u);
}

// A picture of one colour in the atlas, drawn where asked.
DrawCommand atlasCopy(TextureAtlas& atlas, std::vector<SDL_Surface*>& keep, SDL_Rect where, Uint32 argb,
                      Uint8 opacity = 255, SDL_BlendMode blend = SDL_BLENDMODE_BLEND, SDL_Rect clip = kWhole)
{
    // The picture has the size of its destination, so the copy is drawn one for one unless a test
    // changes the destination later.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, where.w, where.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(picture, nullptr, argb);
    // The caller frees the surfaces at the end of its test. The striped helper also relies on the
    // newest picture being last in the list.
    keep.push_back(picture);
    AtlasPlacement placed = atlas.add(picture);
    DrawCommand command;
    command.kind = DrawCommand::Kind::Copy;
    command.blend = blend;
    // White leaves the picture's own colours as they are, so only the opacity has an effect.
    command.color = Color{255, 255, 255, opacity};
    command.clip = clip;
    command.destination = where;
    command.source = placed.source;
    command.texture = placed.texture;
    command.textureSerial = placed.serial;
    command.textureWidth = placed.pageWidth;
    command.textureHeight = placed.pageHeight;
    command.fromAtlas = true;
    return command;
}

TEST_F(WindowCompositorTest, DrawsAtlasRowsInOneCallWithThePixelsOfOneCallEach)
{
    TextureAtlas atlas(renderer, 128);
    // A second atlas gives a picture that lies on another texture, without having to fill up the
    // first page.
    TextureAtlas otherAtlas(renderer, 128);
    std::vector<SDL_Surface*> pictures;
    SDL_Texture* own = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
    std::vector<Uint32> ownPixels(64, 0xFF30C030);
    // The pitch is in bytes: eight pixels of four bytes.
    SDL_UpdateTexture(own, nullptr, ownPixels.data(), 8 * 4);
    DrawCommand ownCopy;
    ownCopy.kind = DrawCommand::Kind::Copy;
    ownCopy.blend = SDL_BLENDMODE_NONE;
    ownCopy.clip = kWhole;
    ownCopy.destination = {40, 30, 8, 8};
    ownCopy.source = {0, 0, 8, 8};
    ownCopy.texture = own;
    ownCopy.textureSerial = nextTextureSerial();
    ownCopy.textureWidth = 8;
    ownCopy.textureHeight = 8;
    // An opaque colour blended over a pixel gives the same result as one written without blending,
    // so such a fill can share a call with blended ones.
    auto opaqueFill = [](SDL_Rect where, Color color) {
        DrawCommand command = fill(where, color);
        command.blend = SDL_BLENDMODE_NONE;
        return command;
    };
    // Rows of a list: a fill behind an icon and a line, a translucent divider; over two backgrounds.
    DrawList row{fill({2, 2, 60, 12}, {90, 90, 200, 255}), atlasCopy(atlas, pictures, {4, 4, 8, 8}, 0xFFE0A000),
                 atlasCopy(atlas, pictures, {16, 5, 30, 6}, 0x80FFFFFF), fill({2, 13, 60, 1}, {255, 255, 255, 90})};
    struct Case {
        std::string what;
        DrawList frame;
        // The number of draw calls the whole frame may take.
        std::size_t calls;
    };
    std::vector<Case> cases{
        {"a row of fills and atlas pictures is one call", row, 1},
        {"an opaque fill joins the blended ones",
         [&] {
             DrawList frame{opaqueFill(kWhole, {20, 40, 60, 255})};
             frame.insert(frame.end(), row.begin(), row.end());
             return frame;
         }(),
         1},
        {"a translucent atlas picture at part opacity",
         [&] {
             // Picture alpha 0xC0 (192) at opacity 128 comes to about 96 of 255, so both have to
             // be multiplied in for the pixels to match.
             DrawList frame = row;
             frame.push_back(atlasCopy(atlas, pictures, {20, 20, 10, 10}, 0xC0FF0000, 128));
             return frame;
         }(),
         1},
        {"a picture of its own breaks the run",
         [&] {
             // The row is the first call and the separate texture the second. The fill and the
             // atlas picture after it share the third, as they cannot be moved ahead of what was
             // drawn before them.
             DrawList frame = row;
             frame.push_back(ownCopy);
             frame.push_back(fill({40, 40, 10, 4}, {250, 10, 10, 255}));
             frame.push_back(atlasCopy(atlas, pictures, {50, 30, 6, 6}, 0xFF00FFFF));
             return frame;
         }(),
         3},
        {"another page breaks the run",
         [&] {
             DrawList frame = row;
             frame.push_back(atlasCopy(otherAtlas, pictures, {30, 30, 6, 6}, 0xFFFF00FF));
             return frame;
         }(),
         2},
        {"another clip breaks the run",
         [&] {
             // The fill spans y 20 to 39, but its clip lets through only y 24 to 31. Joined to the
             // row's call, it would lose that limit.
             DrawList frame = row;
             frame.push_back(fill({0, 20, kWidth, 20}, {0, 200, 0, 255}, {0, 24, kWidth, 8}));
             return frame;
         }(),
         2},
    };
    for (const Case& c : cases) {
        // Each frame alone: nothing kept from the one before.
        WindowCompositor compositor(renderer, kWidth, kHeight);
        drawFrame(compositor, c.frame);
        // The comparison on the next line does not go through the compositor, so it adds nothing
        // to this count.
        EXPECT_EQ(compositor.drawCalls(), c.calls) << c.what;
        EXPECT_LE(worstAgainstOneCallEach(c.frame), 2) << c.what;
    }
    // The texture has to go before TearDown destroys its renderer, since SDL frees a renderer's
    // textures along with it.
    SDL_DestroyTexture(own);
    for (SDL_Surface* picture : pictures)
        SDL_FreeSurface(picture);
}

TEST_F(WindowCompositorTest, SamplesNearestOnlyFromTexturesEveryCopyDrawsOneForOne)
{
    TextureAtlas atlas(renderer, 128);
    std::vector<SDL_Surface*> pictures;
    // Two pictures of a page with hard edges between their colours, where filtering shows when scaled.
    auto striped = [&](SDL_Rect where) {
        DrawCommand command = atlasCopy(atlas, pictures, where, 0xFFE02020);
        SDL_Surface* picture = pictures.back();
        // The right half takes what the halving leaves over, so an odd width would be covered too.
        SDL_Rect right{picture->w / 2, 0, picture->w - picture->w / 2, picture->h};
        SDL_FillRect(picture, &right, 0xFF2020E0);
        // The atlas was given the picture while it still had one colour, so its place on the page
        // is overwritten with the two-coloured version.
        SDL_UpdateTexture(command.texture, &command.source, picture->pixels, picture->pitch);
        return command;
    };
    DrawCommand small = striped({4, 4, 8, 4});
    DrawCommand scaled = small;
    // The 8x4 picture is stretched five times in both directions, while source and texture stay
    // those of the small copy.
    scaled.destination = {20, 10, 40, 20};
    DrawCommand other = striped({4, 30, 6, 6});
    struct Case {
        std::string what;
        DrawList frame;
        SDL_ScaleMode page;
    };
    // The scale mode belongs to the texture and not to a single copy, so one scaled copy makes the
    // whole page linear for that frame.
    std::vector<Case> cases{
        {"pictures drawn at their own size", {small, other}, SDL_ScaleModeNearest},
        {"a picture scaled up", {scaled}, SDL_ScaleModeLinear},
        {"one scaled copy among copies at their own size", {small, scaled, other}, SDL_ScaleModeLinear},
        {"the scaled copy gone again", {other, small}, SDL_ScaleModeNearest},
    };
    WindowCompositor compositor(renderer, kWidth, kHeight);
    for (const Case& c : cases) {
        // After the first case the page arrives here set to linear by the comparison below. The
        // nearest mode expected in the last case therefore has to be set by this draw.
        drawFrame(compositor, c.frame);
        SDL_ScaleMode mode{};
        SDL_GetTextureScaleMode(small.texture, &mode);
        EXPECT_EQ(mode, c.page) << c.what;
        // The frame as every copy filtered would draw it.
        SDL_SetTextureScaleMode(small.texture, SDL_ScaleModeLinear);
        EXPECT_LE(worstAgainstOneCallEach(c.frame), 2) << c.what;
    }
    for (SDL_Surface* picture : pictures)
        SDL_FreeSurface(picture);
}

// A list scrolling between two bars: the background and a panel, rows with a translucent line each under a
// header in the list's clip, then the bars across the top and the bottom with a translucent mark on each.
class ListScreen {
public:
    static constexpr SDL_Rect kList{0, 8, kWidth, 32};

    // The line picture is placed at y 0 only for the time being; frame() moves its copies to their
    // rows. The list's pictures carry the list's clip, the two marks the whole window's.
    ListScreen(TextureAtlas& atlas, std::vector<SDL_Surface*>& pictures)
        : m_line(atlasCopy(atlas, pictures, {4, 0, 30, 5}, 0x90FFFF00, 255, SDL_BLENDMODE_BLEND, kList))
        , m_title(atlasCopy(atlas, pictures, {20, 9, 24, 4}, 0xA0FFFFFF, 255, SDL_BLENDMODE_BLEND, kList))
        , m_topMark(atlasCopy(atlas, pictures, {2, 2, 8, 4}, 0x80FF00FF))
        , m_bottomMark(atlasCopy(atlas, pictures, {50, 42, 8, 4}, 0x8000FFFF))
    {}

    // Puts together two commands at the bottom, twelve for six rows, the optional moving item and
    // six on top. Only the middle part depends on rowsY, so scrolling leaves both ends of the list
    // unchanged.
    DrawList frame(int rowsY, Color topBar = {30, 30, 30, 255}, std::optional<SDL_Rect> across = std::nullopt) const
    {
        DrawList commands{fill(kWhole, {40, 80, 120, 255}), fill(kList, {200, 200, 200, 128}, kList)};
        for (int row = 0; row < 6; ++row) {
            int y = rowsY + row * 10;
            commands.push_back(fill({0, y, kWidth, 1}, {90, 90, 200, 255}, kList));
            commands.push_back(m_line);
            // Moves the copy just added, not m_line itself, which the next row copies again.
            commands.back().destination.y = y + 3;
        }
        // Something that moves across a bar, as a dragged item would.
        if (across)
            commands.push_back(fill(*across, {250, 10, 10, 200}));
        // From here on the order matters to the tests: these last six commands are the header, its
        // title, and the two bars with their marks, counted by kBars.
        commands.push_back(fill({0, 8, kWidth, 6}, {20, 27, 36, 255}, kList));
        commands.push_back(m_title);
        commands.push_back(fill({0, 0, kWidth, 8}, topBar));
        commands.push_back(m_topMark);
        commands.push_back(fill({0, 40, kWidth, 8}, {30, 30, 30, 255}));
        commands.push_back(m_bottomMark);
        return commands;
    }

private:
    DrawCommand m_line;
    DrawCommand m_title;
    DrawCommand m_topMark;
    DrawCommand m_bottomMark;
};

TEST_F(WindowCompositorTest, KeepsTheBarsOverAScrollingListAndDrawsOnlyTheRowsBetween)
{
    TextureAtlas atlas(renderer, 256);
    std::vector<SDL_Surface*> pictures;
    ListScreen screen{atlas, pictures};
    WindowCompositor compositor(renderer, kWidth, kHeight);
    constexpr std::size_t kBars = 6;
    struct Step {
        std::string what;
        DrawList frame;
        std::size_t bottom;
        std::size_t top;
    };
    constexpr Color kOpaqueBar{30, 30, 30, 255};
    constexpr Color kTranslucentBar{30, 30, 30, 160};
    // At -25 the rows start at -25, -15, -5, 5, 15 and 25. The first four lie above the list or
    // under the opaque header at y 8 to 13, so only two are visible. When the top bar changes, the
    // bottom bar and the marks still match the frame before, yet the count expected is 0: the six
    // commands are kept together or not at all.
    std::vector<Step> steps{
        {"a first frame has nothing to share", screen.frame(4), 0, 0},
        {"rows moving under the header: the panels, the header and the bars are kept", screen.frame(7), 2, kBars},
        {"and kept while the rows go on moving", screen.frame(11), 2, kBars},
        {"rows above the list's top are left out and the rest still drawn", screen.frame(-25), 2, kBars},
        {"something hidden under the top bar and the header is left out",
         screen.frame(9, kOpaqueBar, SDL_Rect{30, 4, 8, 8}), 2, kBars},
        {"a bar that changes is drawn, not the kept one", screen.frame(13, {90, 20, 20, 255}), 2, 0},
        {"a translucent bar over something moving", screen.frame(14, kTranslucentBar, SDL_Rect{30, 4, 8, 8}), 2, 0},
        {"it shows through, so the bar is drawn over it every frame",
         screen.frame(15, kTranslucentBar, SDL_Rect{32, 3, 8, 8}), 2, 0},
        {"the bar made opaque again", screen.frame(16), 2, 0},
        {"the rows alone move again: the bars are kept once more", screen.frame(17), 2, kBars},
    };
    // One compositor draws the steps in sequence, so inserting or reordering one changes what its
    // neighbours should keep.
    for (const Step& step : steps) {
        drawFrame(compositor, step.frame);
        EXPECT_EQ(compositor.keptBottomCommands(), step.bottom) << step.what;
        EXPECT_EQ(compositor.keptTopCommands(), step.top) << step.what;
        EXPECT_LE(worstAgainstOneCallEach(step.frame), 2) << step.what;
    }
    for (SDL_Surface* picture : pictures)
        SDL_FreeSurface(picture);
}

TEST_F(WindowCompositorTest, DrawsNothingForCommandsThatChangeNoPixel)
{
    WindowCompositor compositor(renderer, kWidth, kHeight);
    constexpr SDL_Rect kList{0, 8, kWidth, 32};
    // With y at -14 the rows cover y -14 to -11 and 46 to 49, both outside the list's y 8 to 39.
    // The other two values miss it as well, so the moving rows never show.
    auto frame = [&](int y) {
        // Rows above the list's clip and beyond its bottom, as a table view keeps around its visible rows.
        return DrawList{fill(kWhole, {40, 80, 120, 255}), fill(kList, {200, 200, 200, 128}, kList),
                        fill({0, y, kWidth, 4}, {250, 10, 10, 255}, kList),
                        fill({0, y + 60, kWidth, 4}, {10, 250, 10, 255}, kList)};
    };
    // The second frame keeps the bottom, the third only copies it.
    for (int y : {-10, -12, -14})
        drawFrame(compositor, frame(y));
    EXPECT_EQ(compositor.keptBottomCommands(), 2u);
    EXPECT_EQ(compositor.drawCalls(), 1u) << "only the kept texture's copy";
    EXPECT_LE(worstAgainstOneCallEach(frame(-14)), 2);
}

} // namespace
} // namespace wk::test
