/*
 * Sends made-up SDL events through a window renderer and checks what arrives at the handlers of
 * objects on the stage, then compares a window's picture with that of a headless renderer. Each
 * test makes its own engine from the fixture's display settings, gives it a renderer and skips
 * itself if no window renderer could be made. Events are only queued when pushed and reach the
 * handlers during engine.frame, so a test pushes first, runs a frame and checks afterwards. Mouse
 * positions go in as window pixels and come out as content points.
 */
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wk::test {
namespace {

// SDL's dummy video driver gives a real window object without a display, so the event path runs as on a desktop.
class SdlRendererWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The hint has to be in place before makeRenderer runs, as SDL reads it when it starts its
        // video part.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // 384 x 480 points at a window scale of 2 make a window of 768 x 960 pixels. The content
        // is 320 points wide, so (384 - 320) / 2 = 32 points are left at each side.
        display.windowScale = 2;
        display.screenWidth = 384;
        display.screenHeight = 480;
    }
    // Takes the hint back, so that other tests in this process don't get the dummy driver by
    // accident.
    void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

    // SDL_Event is a union, so only the member that belongs to the type may be filled in. Types
    // other than motion are treated as a left button event.
    static void pushMouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
            // The motion says that the left button is held, whether or not a press was pushed
            // before it.
            event.motion.state = SDL_BUTTON_LMASK;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&event);
    }

    DisplayConfig display;
};

TEST_F(SdlRendererWindow, TurnsMouseKeysAndTextIntoInputInContentPoints)
{
    Engine engine(EngineConfig{ClockMode::Virtual, display, {}});
    engine.setRenderer(makeRenderer(RenderTarget::Window, engine));
    if (!engine.renderer())
        GTEST_SKIP() << "no video driver";

    std::vector<TouchEvent> touches;
    std::vector<KeyEvent> keys;
    std::string typed;
    auto& pad = engine.stage().add<Rect>(320, 480);
    // Returning true tells the engine that the touch was taken.
    pad.onTouch = [&](const TouchEvent& event) {
        touches.push_back(event);
        return true;
    };
    pad.onKey = [&](const KeyEvent& event) {
        keys.push_back(event);
        return true;
    };
    pad.onTextInput = [&](const std::string& text) { typed += text; };
    // Keys and text have no position, so they go to whatever has the keyboard focus. Without this
    // line the key and text handlers would have nothing to record.
    engine.input().setKeyboardFocus(&pad);

    // Letterboxed into a wider screen: 32 points of bar on the left, 2 pixels a point.
    pushMouse(SDL_MOUSEBUTTONDOWN, 64 + 200, 100);
    // Window x 304 loses the bar of 64 pixels and is halved: (304 - 64) / 2 = 120 points.
    // Vertically there is no bar, so y 100 is simply 50 points.
    pushMouse(SDL_MOUSEMOTION, 64 + 240, 100);
    pushMouse(SDL_MOUSEBUTTONUP, 64 + 260, 120);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Two bytes that make up one UTF-8 character. The handler must get both of them, unchanged.
    std::strcpy(text.text.text, "\xC3\xA9");
    SDL_PushEvent(&text);
    // A single frame has to deliver everything queued so far, in the order in which it was pushed.
    engine.frame();

    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(touches[0].position.x, 100);
    EXPECT_FLOAT_EQ(touches[0].position.y, 50);
    EXPECT_EQ(touches[1].phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(touches[1].position.x, 120);
    EXPECT_EQ(touches[2].phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(touches[2].position.x, 130);
    EXPECT_FLOAT_EQ(touches[2].position.y, 60);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, Key::Return);
    EXPECT_TRUE(keys[0].shift);
    EXPECT_EQ(typed, "\xC3\xA9");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine.frame();
    EXPECT_TRUE(engine.isQuitting());
}

TEST_F(SdlRendererWindow, AResizedWindowLetterboxesTheFrameAndTapsLandOnWhatIsDrawnThere)
{
    Engine engine(EngineConfig{ClockMode::Virtual, display, {}});
    engine.setRenderer(makeRenderer(RenderTarget::Window, engine));
    if (!engine.renderer())
        GTEST_SKIP() << "no video driver";
    std::vector<Point> downs;
    // Only the start of a touch is recorded, so each tap adds one position although it also sends
    // a release.
    engine.stage().add<Rect>(320, 480).onTouch = [&](const TouchEvent& event) {
        if (event.phase == TouchPhase::Began)
            downs.push_back(event.position);
        return true;
    };
    // The frame is 768 x 960 pixels; content point (100, 50) is frame pixel (264, 100).
    struct Case {
        int width;
        int height;
        int x;
        int y;
    };
    const Case cases[] = {
        {768, 960, 264, 100}, // the size it opened at
        {384, 480, 132, 50}, // half: the frame shrinks with the window
        {1536, 960, 384 + 264, 100}, // wider: bars of 384 pixels at the sides
        {768, 1960, 264, 500 + 100}, // taller: bars of 500 pixels above and below
    };
    // The newest window is the renderer's: ids only grow.
    SDL_Window* window = nullptr;
    // A later id overwrites an earlier one, so the search runs to the end and doesn't stop at the
    // first window found.
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id))
            window = found;
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SDL_SetWindowSize(window, c.width, c.height);
        SDL_Event resized{};
        // The size change is queued by hand ahead of the tap, so the renderer can learn the new
        // size before it has to place the tap.
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = c.width;
        resized.window.data2 = c.height;
        SDL_PushEvent(&resized);
        pushMouse(SDL_MOUSEBUTTONDOWN, c.x, c.y);
        pushMouse(SDL_MOUSEBUTTONUP, c.x, c.y);
        // Handlers run only inside the frame, so clearing here drops the previous case's tap and
        // leaves exactly one to be found.
        downs.clear();
        engine.frame();
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_NEAR(downs[0].x, 100, 0.5);
        EXPECT_NEAR(downs[0].y, 50, 0.5);
    }
}

TEST_F(SdlRendererWindow, TheWheelScrollsWhatIsUnderThePointer)
{
    Engine engine(EngineConfig{ClockMode::Virtual, display, {}});
    engine.setRenderer(makeRenderer(RenderTarget::Window, engine));
    if (!engine.renderer())
        GTEST_SKIP() << "no video driver";
    std::vector<std::pair<int, float>> turns;
    for (int i = 0; i < 2; ++i) {
        auto& half = engine.stage().add<Rect>(320, 240);
        half.y = static_cast<float>(i) * 240;
        // The index is captured by value, since the loop variable is gone by the time the wheel
        // turns.
        half.onWheel = [&turns, i](float points) {
            turns.emplace_back(i, points);
            return true;
        };
    }
    // The wheel event carries the pointer's position itself, so no motion has to be pushed first.
    // Window y 100 is content y 50, in the top half, and y 900 is content y 450, in the bottom
    // half.
    auto wheel = [](int x, int y, int notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = x;
        event.wheel.mouseY = y;
        SDL_PushEvent(&event);
    };
    wheel(64 + 200, 100, -1); // towards the user over the top half: the content moves up
    wheel(64 + 200, 900, 2); // away from the user over the bottom half
    engine.frame();
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].first, 0);
    EXPECT_GT(turns[0].second, 0);
    EXPECT_EQ(turns[1].first, 1);
    EXPECT_LT(turns[1].second, 0);
    // The distance grows with the notches and its sign is opposite to SDL's: -1 notch gives a
    // positive distance, 2 notches give twice that, negative.
    EXPECT_FLOAT_EQ(turns[1].second, -2 * turns[0].second);
}

TEST_F(SdlRendererWindow, IgnoresMotionWithoutAPressedButton)
{
    Engine engine(EngineConfig{ClockMode::Virtual, display, {}});
    engine.setRenderer(makeRenderer(RenderTarget::Window, engine));
    if (!engine.renderer())
        GTEST_SKIP() << "no video driver";
    int seen = 0;
    engine.stage().add<Rect>(320, 480).onTouch = [&](const TouchEvent&) {
        ++seen;
        return true;
    };
    // No press comes first, so neither the motion nor the release belongs to a touch. The handler
    // must stay silent even though the motion claims a held button.
    pushMouse(SDL_MOUSEMOTION, 300, 300);
    pushMouse(SDL_MOUSEBUTTONUP, 300, 300);
    engine.frame();
    EXPECT_EQ(seen, 0);
}

// The same small screen drawn by an engine: a gradient, a translucent box and a line of text.
void buildScreen(Engine& engine)
{
    auto& background = engine.stage().add<Rect>(320, 480);
    background.gradient = Gradient{Color{20, 30, 45, 255}, Color{200, 40, 10, 255}};
    engine.stage().add<Rect>(120, 60, Color{40, 200, 90, 160}).setPosition(30, 100);
    engine.stage().add<Text>(engine.fonts(), "Frozen Basin by the Sea").setPosition(20, 200);
}

// The pixels of a PNG as ARGB words, row after row; empty when it can't be read.
std::vector<Uint32> pixelsOf(const std::filesystem::path& png)
{
    std::vector<Uint32> words;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return words;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are found by the pitch, which may be larger than the width in bytes. Only the width
        // is copied, so the result has exactly w * h words.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        words.insert(words.end(), row, row + argb->w);
    }
    SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);
    return words;
}

TEST_F(SdlRendererWindow, DrawsIntoTheWindowAndItsScreenshotIsTheHeadlessPicture)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("wk-window-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Engine windowed(EngineConfig{ClockMode::Virtual, display, {}});
    windowed.setRenderer(makeRenderer(RenderTarget::Window, windowed));
    if (!windowed.renderer())
        GTEST_SKIP() << "no video driver";
    // Both engines get the same display settings and the same screen, so a difference can only
    // come from the way the renderer draws.
    Engine headless(EngineConfig{ClockMode::Virtual, display, {}});
    headless.setRenderer(makeRenderer(RenderTarget::Headless, headless));
    ASSERT_TRUE(headless.renderer());
    buildScreen(windowed);
    buildScreen(headless);
    windowed.frame();
    headless.frame();

    // The window itself shows the frame: the box over the gradient, 32 points of letterbox bar to its left.
    // The only window open; earlier tests in this process had windows of their own, closed since.
    SDL_Renderer* window = nullptr;
    for (Uint32 id = 1; id < 1000 && !window; ++id)
        if (SDL_Window* open = SDL_GetWindowFromID(id))
            window = SDL_GetRenderer(open);
    ASSERT_NE(window, nullptr);
    Uint32 shown[2] = {};
    // Content point (90, 130) is the middle of the 120 x 60 box at (30, 100). With the bar of 32
    // points and 2 pixels a point it is window pixel (244, 260).
    SDL_Rect insideBox{(32 + 90) * 2, 130 * 2, 1, 1};
    SDL_Rect bar{10, 130 * 2, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(window, &insideBox, SDL_PIXELFORMAT_ARGB8888, &shown[0], 4), 0) << SDL_GetError();
    ASSERT_EQ(SDL_RenderReadPixels(window, &bar, SDL_PIXELFORMAT_ARGB8888, &shown[1], 4), 0) << SDL_GetError();
    // Green is the second lowest byte of an ARGB word. The gradient alone never has more than 40
    // of it, while the box adds 200 * 160 / 255, about 125.
    EXPECT_GT((shown[0] >> 8) & 0xFF, 100u) << std::hex << shown[0] << ": no green box in the window";
    EXPECT_EQ(shown[1] & 0xFFFFFF, 0u) << std::hex << shown[1] << ": the bar is not black";

    ASSERT_TRUE(windowed.renderer()->screenshot(folder / "window.png"));
    ASSERT_TRUE(headless.renderer()->screenshot(folder / "headless.png"));
    auto fromWindow = pixelsOf(folder / "window.png");
    auto fromHeadless = pixelsOf(folder / "headless.png");
    // An unreadable file gives an empty list, and two empty lists are equal, so the size has to be
    // checked before the comparison.
    ASSERT_EQ(fromWindow.size(), 768u * 960u);
    EXPECT_TRUE(fromWindow == fromHeadless) << "a window's screenshot differs from the headless frame";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace wk::test
