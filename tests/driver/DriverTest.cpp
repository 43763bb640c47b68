/*
 * Runs short scripts against a small screen and checks the result code, the diagnostics and what
 * the script did to the screen. The fixture builds the screen once per test. run parses a text and
 * gives it to a new Driver on the same engine, so taps, scroll position and typed text carry over
 * between runs in a test, while the diagnostics start afresh. The clock is virtual unless a
 * derived fixture chooses the real one, and Pace decides whether a run is also held to real time.
 */
#include "platform/driver/Driver.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/widgets/ScrollMotion.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace wk {
namespace {

namespace fs = std::filesystem;

// A small screen: a title, a button that counts taps, a scrolling list of 30 rows and a text field.
class DriverTest : public ::testing::Test {
protected:
    // The engine takes its clock mode at construction, so a derived fixture has to choose it
    // through this parameter.
    explicit DriverTest(ClockMode clock = ClockMode::Virtual)
        : engine(EngineConfig{clock, {}, {}})
    {
        label("Seeds", 20, 10);
        Text& button = label("Count taps", 20, 40);
        // counter is still null when this handler is set. That is fine because it is assigned a
        // few lines below, before any script can tap.
        button.onTap = [this](const TapEvent&) {
            ++taps;
            counter->setText("Tapped " + std::to_string(taps));
            return true;
        };
        counter = &label("Tapped 0", 200, 40);

        Group& viewport = engine.stage().add<Group>();
        viewport.setPosition(0, 100);
        // Shows stage y 100 to 400. Rows are 40 apart, so only the first eight are visible at the
        // start, and Row 12, at 440 within the list, is not.
        viewport.clip = Box{0, 0, 320, 300};
        // Fully transparent, yet it receives the touches for the whole list area, including the
        // gaps between rows.
        Rect& pad = viewport.add<Rect>(320, 300, Color{0, 0, 0, 0});
        Group& rows = viewport.add<Group>();
        for (int i = 1; i <= 30; ++i)
            label(rows, "Row " + std::to_string(i) + " of 30", 20, static_cast<float>(i - 1) * 40);
        // pad and rows belong to the stage, so these captures stay valid after the constructor
        // returns. The row position follows from the whole travel since the touch began, not from
        // single steps: a drag from 380 to 130 moves the list by exactly -250 from grabY.
        pad.onTouch = [this, &pad, &rows](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) {
                engine.input().setFocus(pad);
                grabY = rows.y;
            }
            // The lower limit is the list height beyond the window: 30 * 40 - 300 = 900.
            rows.y = std::clamp(grabY + e.position.y - e.start.y, -900.0f, 0.0f);
            return true;
        };
        // Rows are drawn above the pad but let its touches through.
        rows.hitTestable = false;

        Rect& field = engine.stage().add<Rect>(320, 40);
        field.y = 420;
        engine.input().setKeyboardFocus(&field);
        Text& typed = label("", 10, 430);
        field.onTextInput = [&typed](const std::string& text) { typed.setText(typed.text() + text); };
        // Backspace removes one byte, which is one character for the plain ASCII the scripts type.
        // Every key is reported as handled.
        field.onKey = [&typed](const KeyEvent& e) {
            if (e.key == Key::Backspace && !typed.text().empty())
                typed.setText(typed.text().substr(0, typed.text().size() - 1));
            return true;
        };
    }

    Text& label(const std::string& words, float x, float y) { return label(engine.stage(), words, x, y); }
    // The parent owns the label, so the returned reference is good only until the parent removes
    // it.
    Text& label(Group& parent, const std::string& words, float x, float y)
    {
        Text& t = parent.add<Text>(engine.fonts(), words, TextStyle{FontSpec{kSystemFont, 14}});
        t.setPosition(x, y);
        return t;
    }

    // Gives -1 for a text that does not parse, without running it. The diagnostics are emptied
    // first, so a test reads the messages of its last run only. Failures are reported under the
    // name scene.txt.
    int run(const std::string& text, Pace pace = Pace::Free)
    {
        auto script = Driver::parseText(text, "scene.txt");
        EXPECT_TRUE(script.ok()) << script.error();
        if (!script.ok())
            return -1;
        diagnostics.str("");
        Driver driver(engine, DriverOptions{outputFolder, 300, 250, &diagnostics, pace});
        return driver.run(script.value());
    }

    Engine engine;
    Text* counter = nullptr;
    int taps = 0;
    float grabY = 0;
    // While this is empty, shots are written next to the script.
    fs::path outputFolder;
    std::ostringstream diagnostics;
};

// A text matches any part of a label, so "Count" finds "Count taps". For the same reason the rows
// are written "Row 1 of": plain "Row 1" would also match Row 10 and later ones.
TEST_F(DriverTest, PassingExpectationsReturnZero)
{
    EXPECT_EQ(run("expect-text \"Seeds\"\n"
                  "expect-text \"Count\"\n"
                  "expect-no-text \"Row 12\"\n"
                  "expect-order \"Seeds\" \"Count taps\" \"Row 1 of\" \"Row 2 of\"\n"),
              0)
        << diagnostics.str();
}

TEST_F(DriverTest, FailedLinePrintsLineCommandAndScreenAndStops)
{
    EXPECT_EQ(run("expect-text \"Seeds\"\n"
                  "# the list starts at the top\n"
                  "expect-text \"Row 30\"\n"
                  "tap \"Count taps\"\n"),
              Driver::kFailed);
    std::string out = diagnostics.str();
    EXPECT_NE(out.find("scene.txt:3: expect-text \"Row 30\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Row 30\" is not on screen"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Tapped 0\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"Row 12 of 30\""), std::string::npos) << "clipped rows are not on screen: " << out;
    EXPECT_EQ(taps, 0);
}

// The order is judged from top to bottom on screen. A text that is out of order and one that is
// absent give different messages.
TEST_F(DriverTest, ExpectOrderFailsWhenOutOfOrderOrMissing)
{
    EXPECT_EQ(run("expect-order \"Row 2 of\" \"Row 1 of\"\n"), Driver::kFailed);
    EXPECT_NE(diagnostics.str().find("\"Row 1 of\" is on screen but not below"), std::string::npos)
        << diagnostics.str();
    EXPECT_EQ(run("expect-order \"Seeds\" \"Row 29\"\n"), Driver::kFailed);
    EXPECT_NE(diagnostics.str().find("\"Row 29\" is not on screen"), std::string::npos) << diagnostics.str();
    EXPECT_EQ(run("expect-no-text \"Seeds\"\n"), Driver::kFailed);
}

// The two taps before the failing line keep their effect; a failed script is not rolled back.
TEST_F(DriverTest, TapOnATextTriggersItsTapAndTheScreenAnswers)
{
    EXPECT_EQ(run("tap \"Count taps\"\n"
                  "tap \"Count taps\"\n"
                  "expect-text \"Tapped 2\"\n"
                  "tap \"Nothing like this\"\n"),
              Driver::kFailed);
    EXPECT_EQ(taps, 2);
    EXPECT_NE(diagnostics.str().find("scene.txt:4:"), std::string::npos);
}

// Row 20 lies 760 down the list. After two drags the 300 point window covers 500 to 800, so it
// shows and Row 1 is gone.
TEST_F(DriverTest, DragUntilScrollsTheListUntilTheTextShows)
{
    EXPECT_EQ(run("drag-until \"Row 20\" 160,380 -> 160,130\n"
                  "expect-text \"Row 20\"\n"
                  "expect-no-text \"Row 1 of\"\n"),
              0)
        << diagnostics.str();
    // Two drags of 250 points bring it back; a limit of one would not.
    EXPECT_EQ(run("drag-until \"Row 1 of\" 160,130 -> 160,380 1\n"), Driver::kFailed);
    EXPECT_EQ(run("drag-until \"Row 1 of\" 160,130 -> 160,380 3\n"
                  "expect-no-text \"Row 20\"\n"),
              0)
        << diagnostics.str();
    // There is no Row 31, so only the drag limit ends this command.
    EXPECT_EQ(run("drag-until \"Row 31\" 160,380 -> 160,130 2\n"), Driver::kFailed);
    EXPECT_NE(diagnostics.str().find("did not show after 2 drags"), std::string::npos);
}

// "seeds" loses its last letter and gains "!", giving "seed!". The same text is still expected at
// the end, since the failed typing and the later keys reach no field.
TEST_F(DriverTest, TypeAndKeysGoToTheKeyboardFocus)
{
    EXPECT_EQ(run("type \"seeds\"\n"
                  "key backspace\n"
                  "type \"!\"\n"
                  "expect-text \"seed!\"\n"),
              0)
        << diagnostics.str();
    engine.input().setKeyboardFocus(nullptr);
    EXPECT_EQ(run("type \"lost\"\n"), Driver::kFailed);
    EXPECT_NE(diagnostics.str().find("keyboard focus"), std::string::npos);
    // A key is pressed on the keyboard whether or not a field listens, as on a real one.
    EXPECT_EQ(run("key escape\nkey return\nexpect-text \"seed!\"\n"), 0) << diagnostics.str();
}

// Each kind of work under way keeps the app busy until it ends 400 ms from now; a repeating timer does not.
TEST_F(DriverTest, UntilIdleWaitsForWhatIsUnderWayToEnd)
{
    enum class Work { Transition, Request, Glide, Activity };
    // Answers each request after 400 ms on the engine's clock, the same time the other kinds of
    // work take.
    engine.setTransport(std::make_unique<InProcessTransport>(
        [](const HttpRequest&) {
            return HttpResponse{200, "ok", false};
        },
        400));
    engine.advance(1);
    for (Work work : {Work::Transition, Work::Request, Work::Glide, Work::Activity}) {
        SCOPED_TRACE(static_cast<int>(work));
        // A new owner per round ties the timers, the request and the activity to that round, whose
        // locals their callbacks refer to.
        Owner owner;
        // Runs through the whole round. If a repeating timer counted as work, until-idle could
        // never succeed.
        engine.timers().every(owner, 100, Timers::kEndless, [] {});
        bool answered = false;
        bool active = true;
        ScrollMotion motion(engine, owner, [](float) {});
        motion.setMaxOffset(1000);
        switch (work) {
        case Work::Transition: {
            TransitionSpec slide;
            slide.x = 100;
            slide.durationMs = 400;
            engine.animator().start(*counter, slide);
            break;
        }
        case Work::Request:
            engine.transport().send(owner, HttpRequest{HttpRequest::Method::Get, "http://service/x", ""},
                                    [&](const HttpResponse&) { answered = true; });
            break;
        case Work::Glide: motion.scrollTo(500, Animate::Yes, 400); break;
        case Work::Activity:
            // The engine asks this callback whether the activity still goes on; the timer turns it
            // off after 400 ms.
            engine.addActivity(owner, [&] { return active; });
            engine.timers().after(owner, 400, [&] { active = false; });
            break;
        }
        double start = engine.now();
        // The first wait gives up at 200 ms with the work still running. The second picks up the
        // same work and ends with it, not at its limit of 1000 ms.
        EXPECT_EQ(run("until-idle 200\n"), Driver::kFailed);
        EXPECT_NE(diagnostics.str().find("still busy after 200 ms"), std::string::npos);
        EXPECT_EQ(run("until-idle 1000\n"), 0) << diagnostics.str();
        // The end may fall up to a frame early or under two frames late, as time moves in whole
        // frames.
        EXPECT_GE(engine.now() - start, 400 - Engine::kFrameMs);
        EXPECT_LT(engine.now() - start, 400 + 2 * Engine::kFrameMs) << "waited on past the end";
        // In the request round the answer must have been delivered, not just received, by the time
        // the engine is idle.
        EXPECT_EQ(answered, work == Work::Request);
        EXPECT_EQ(run("until-idle 0\n"), 0) << "idle stays idle";
    }
}

// The first run uses up 500 of the 1000 ms. The second waits 100 and needs only about 400 more, so
// staying under 1000 shows that until-text returns once the text appears rather than using its
// full 2000.
TEST_F(DriverTest, UntilTextWaitsOnTheEnginesClockWithinItsLimit)
{
    engine.timers().after(engine.scope(), 1000, [this] { label("Loaded", 20, 70); });
    EXPECT_EQ(run("until-text \"Loaded\" 500\n"), Driver::kFailed);
    EXPECT_NE(diagnostics.str().find("did not show within 500 ms"), std::string::npos);
    double before = engine.now();
    EXPECT_EQ(run("wait 100\nuntil-text \"Loaded\" 2000\n"), 0) << diagnostics.str();
    EXPECT_LT(engine.now() - before, 1000);
}

// A busy machine, where each frame takes longer than the clock says it lasts, must fling a list as far as
// a quick one: the fling's speed comes from the frame times its moves land on.
TEST_F(DriverTest, PacedDragFlingsAListAsFarOnSlowFramesAsOnQuickOnes)
{
    Owner owner;
    ScrollMotion motion(engine, owner, [](float) {});
    motion.setMaxOffset(5000);
    // Added last, at the same place as the fixture's list, so it lies on top and takes the drag.
    // It passes positions to motion and does not move anything itself; the offset is all that is
    // checked.
    Rect& list = engine.stage().add<Rect>(320, 300);
    list.y = 100;
    list.onTouch = [&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) {
            engine.input().setFocus(list);
            motion.grab(e.position.y);
        } else if (e.phase == TouchPhase::Moved) {
            // Any phase other than Began and Moved releases the list, and the release is what
            // starts the fling.
            motion.drag(e.position.y);
        } else {
            motion.release();
        }
        return true;
    };
    struct Case {
        Pace pace;
        bool slowFrames;
    };
    std::optional<float> quick;
    // The first case sets the reference offset and the other two must match it.
    for (Case c : {Case{Pace::Free, false}, Case{Pace::RealTime, false}, Case{Pace::RealTime, true}}) {
        SCOPED_TRACE(static_cast<int>(c.pace) * 2 + c.slowFrames);
        // Jumps back without animation so that each case starts from the same offset.
        motion.scrollTo(0, Animate::No);
        Owner load;
        // Sleeps 20 ms in each frame, which makes the frames slow in real time but no longer on
        // the engine's clock. The timer belongs to load and so to this case only.
        if (c.slowFrames)
            engine.timers().every(load, Engine::kFrameMs, Timers::kEndless,
                                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        // Read while the list still glides, where any change in its speed shows.
        ASSERT_EQ(run("drag 160,380 -> 160,180\n", c.pace), 0) << diagnostics.str();
        ASSERT_TRUE(motion.isMoving());
        // The drag itself covers 200 points, so more than 250 requires movement after the release.
        EXPECT_GT(motion.offset(), 250) << "the list was not flung";
        if (!quick)
            quick = motion.offset();
        EXPECT_FLOAT_EQ(motion.offset(), *quick);
        // Ends the glide so it does not run on into the next case.
        motion.stop();
    }
}

// Work another thread finishes in real time lands within a limit counted on the paced engine clock, however
// few frames its wait would take unpaced.
TEST_F(DriverTest, PacedWaitGivesOtherThreadsRealTime)
{
    // The worker posts the change instead of touching the stage from its own thread. The poster is
    // obtained here, before the thread starts.
    std::thread worker([poster = engine.poster(), this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        poster.post([this] { label("Answered", 20, 70); });
    });
    EXPECT_EQ(run("until-text \"Answered\" 3000\n", Pace::RealTime), 0) << diagnostics.str();
    // Destroying a thread that has not been joined would end the whole program.
    worker.join();
}

// alert-press looks only in the overlay: once the alert is gone it fails for "Count taps",
// although that text is on the stage all along.
TEST_F(DriverTest, AlertPressTapsAButtonOfTheOverlayOnly)
{
    bool pressed = false;
    Group& alert = engine.overlay().add<Group>();
    Rect& backdrop = alert.add<Rect>(320, 480, Color{0, 0, 0, 128});
    // The backdrop claims both touches and taps. The first script line therefore passes, since the
    // tap was made, yet taps stays 0.
    backdrop.onTouch = [](const TouchEvent&) { return true; };
    backdrop.onTap = [](const TapEvent&) { return true; };
    Text& yes = alert.add<Text>(engine.fonts(), "Yes", TextStyle{FontSpec{kSystemFont, 16}});
    yes.setPosition(200, 300);
    yes.onTap = [&](const TapEvent&) {
        pressed = true;
        // Removal is deferred because the alert owns the button whose handler is running; removing
        // it here would destroy that handler during its own call.
        engine.defer(engine.scope(), [this, &alert] { engine.overlay().remove(alert); });
        return true;
    };
    // The modal alert covers the stage: tapping through it reaches nothing.
    EXPECT_EQ(run("tap \"Count taps\"\n"
                  "alert-press \"Yes\"\n"
                  "expect-no-text \"Yes\"\n"
                  "alert-press \"Count taps\"\n"),
              Driver::kFailed);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(taps, 0);
    EXPECT_NE(diagnostics.str().find("scene.txt:4:"), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find("no alert with a \"Count taps\" button"), std::string::npos) << diagnostics.str();
}

// Adds scripts on disk to the same screen, for behaviour that depends on the script's path.
class DriverFileTest : public DriverTest {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("wk-driver-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Returns the full path, so a call can be passed straight to runFile.
    fs::path write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
        return folder / name;
    }

    int runFile(const fs::path& path)
    {
        diagnostics.str("");
        Driver driver(engine, DriverOptions{outputFolder, 300, 250, &diagnostics});
        return driver.runFile(path);
    }

    fs::path folder;
};

// A script that is absent and one that does not parse give the same code. The message tells them
// apart and, for a bad command, names the path and the line.
TEST_F(DriverFileTest, UnreadableOrBadScriptGivesTwoAndNamesIt)
{
    EXPECT_EQ(runFile(folder / "missing.txt"), Driver::kUnreadable);
    EXPECT_NE(diagnostics.str().find("cannot read script"), std::string::npos);
    EXPECT_NE(diagnostics.str().find("missing.txt"), std::string::npos);

    auto bad = write("bad.txt", "expect-text \"Seeds\"\nfly 1,2\n");
    EXPECT_EQ(runFile(bad), Driver::kUnreadable);
    EXPECT_NE(diagnostics.str().find(bad.string() + ":2: unknown command"), std::string::npos) << diagnostics.str();

    EXPECT_EQ(runFile(write("good.txt", "tap \"Count taps\"\nexpect-text \"Tapped 1\"\n")), 0) << diagnostics.str();
}

TEST_F(DriverFileTest, ShotWritesAPictureNextToTheScriptOrInTheOutputFolder)
{
    // Without a renderer a shot is a failed command, not an unreadable script.
    EXPECT_EQ(runFile(write("noRenderer.txt", "shot a.png\n")), Driver::kFailed);
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    ASSERT_NE(engine.renderer(), nullptr);

    // The pictures folder does not exist beforehand, so the shot has to create it beside the
    // script.
    EXPECT_EQ(runFile(write("tour.txt", "shot pictures/first.png\n")), 0) << diagnostics.str();
    SDL_Surface* picture = IMG_Load((folder / "pictures/first.png").c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->w, 0);
    SDL_FreeSurface(picture);

    // Once set, this takes the place of the script's folder, and it too is created on demand.
    outputFolder = folder / "out";
    EXPECT_EQ(runFile(write("tour2.txt", "shot second.png\n")), 0) << diagnostics.str();
    EXPECT_TRUE(fs::exists(outputFolder / "second.png"));
}

class RealClockDriverTest : public DriverTest {
protected:
    RealClockDriverTest()
        : DriverTest(ClockMode::Real)
    {}
};

// The label appears only if frames run and the timer fires after 50 real milliseconds. The tap
// then shows that input works on this clock as well.
TEST_F(RealClockDriverTest, WaitsRunRealFrames)
{
    engine.timers().after(engine.scope(), 50, [this] { label("Loaded", 20, 70); });
    EXPECT_EQ(run("until-text \"Loaded\" 2000\n"
                  "tap \"Count taps\"\n"
                  "expect-text \"Tapped 1\"\n"),
              0)
        << diagnostics.str();
    EXPECT_GT(engine.now(), 50);
}

} // namespace
} // namespace wk
