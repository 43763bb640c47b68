#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace wk::test {
namespace {

// SDL's dummy video driver gives a real window object without a display, so the event path runs as on a desktop.
class SdlRendererWindow : public testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        display.windowScale = 2;
        display.screenWidth = 384;
        display.screenHeight = 480;
    }
    void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

    static void pushMouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.state = SDL_BUTTON_LMASK;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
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
    pad.onTouch = [&](const TouchEvent& event) {
        touches.push_back(event);
        return true;
    };
    pad.onKey = [&](const KeyEvent& event) {
        keys.push_back(event);
        return true;
    };
    pad.onTextInput = [&](const std::string& text) { typed += text; };
    engine.input().setKeyboardFocus(&pad);

    // Letterboxed into a wider screen: 32 points of bar on the left, 2 pixels a point.
    pushMouse(SDL_MOUSEBUTTONDOWN, 64 + 200, 100);
    pushMouse(SDL_MOUSEMOTION, 64 + 240, 100);
    pushMouse(SDL_MOUSEBUTTONUP, 64 + 260, 120);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");
    SDL_PushEvent(&text);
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
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id))
            window = found;
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SDL_SetWindowSize(window, c.width, c.height);
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = c.width;
        resized.window.data2 = c.height;
        SDL_PushEvent(&resized);
        pushMouse(SDL_MOUSEBUTTONDOWN, c.x, c.y);
        pushMouse(SDL_MOUSEBUTTONUP, c.x, c.y);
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
        half.onWheel = [&turns, i](float points) {
            turns.emplace_back(i, points);
            return true;
        };
    }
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
    pushMouse(SDL_MOUSEMOTION, 300, 300);
    pushMouse(SDL_MOUSEBUTTONUP, 300, 300);
    engine.frame();
    EXPECT_EQ(seen, 0);
}

} // namespace
} // namespace wk::test
