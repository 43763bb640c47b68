/*
 * Provokes the failures a scene change, popup or page jump can meet and checks what the manager
 * leaves behind. Faulty modules are registered beside working ones; a failing call returns false,
 * stops the manager and keeps the current scene. With debug on, an alert comes first, and the
 * console lines and the fatal error callback wait until its OK is tapped. With debug off both come
 * at once, which the table of messages uses to read the console directly.
 */
#include "TestScreens.hpp"

#include "platform/driver/ScreenReader.hpp"

namespace wk::testing {
namespace {

// Shared by the tests with and without debug, since the alert and the console must carry the same
// sentence.
const std::string kUnknownSceneMessage =
    "Stagehand ERROR: Failed to load module 'nowhere' - Please check if the file exists and it is correct.";

// Loads without trouble and goes wrong when asked for its screen, in the way picked at
// construction.
struct Faulty : SceneModule {
    enum class Fault { Throws, NotAGroup, Nothing };
    explicit Faulty(Fault f)
        : fault(f)
    {}
    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        switch (fault) {
        // The exception's text has to reach the console: the NewThrows row expects "boom" on the
        // line after the message.
        case Fault::Throws: throw std::runtime_error("boom");
        // A valid display object that is no group, so it passes the return type and must be turned
        // down by the manager at run time.
        case Fault::NotAGroup: return std::make_unique<Rect>(10, 10);
        case Fault::Nothing: return nullptr;
        }
        // Reached only if the fault holds a value outside the three cases above.
        return nullptr;
    }
    Fault fault;
};

// Construction succeeds and the hook throws, so the failure falls after newScreen has returned a
// proper group and gets a message of its own.
struct FailingHooks : ScreenGroup {
    void initVars() override { throw std::runtime_error("no vars"); }
};

struct FailingInit : SceneModule {
    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override { return std::make_unique<FailingHooks>(); }
};

class ErrorsFixture : public StagehandFixture {
protected:
    // Registers factories without creating the manager, because the tests choose for themselves
    // whether debug is on.
    void SetUp() override
    {
        registerScreens({"alpha"_scene, "beta"_scene, "one"_scene, "two"_scene});
        registry.add("throws"_scene, [] { return std::make_unique<Faulty>(Faulty::Fault::Throws); });
        registry.add("rect"_scene, [] { return std::make_unique<Faulty>(Faulty::Fault::NotAGroup); });
        registry.add("empty"_scene, [] { return std::make_unique<Faulty>(Faulty::Fault::Nothing); });
        registry.add("initFails"_scene, [] { return std::make_unique<FailingInit>(); });
        // The name is known but its factory yields an empty pointer. This shares its message with
        // an unregistered name, and the detail line tells the two apart.
        registry.add("noModule"_scene, [] { return std::unique_ptr<SceneModule>(); });
    }

    // Keeps the order in which the engine lists the texts, as the caller compares title, message
    // and button in sequence. Texts of the screens below are left out.
    std::vector<std::string> overlayTexts()
    {
        std::vector<std::string> out;
        for (const auto& text : visibleTexts(engine))
            if (text.layer == Layer::Overlay)
                out.push_back(text.text);
        return out;
    }
};

TEST_F(ErrorsFixture, AnUnknownSceneShowsTheAlertKeepsTheScreenAndStops)
{
    makeStagehand();
    changeAndSettle("alpha"_scene);
    EXPECT_FALSE(stagehand->changeScene("nowhere"_scene, SceneEffect::MoveFromRight));
    // Far longer than the 320 ms slide, so a change started in spite of the error would have shown
    // its effect by now.
    engine.advance(1000);

    EXPECT_TRUE(stagehand->isStopped());
    EXPECT_EQ(stagehand->getCurrScene(), "alpha"_scene);
    ASSERT_NE(screenOf("alpha"), nullptr);
    EXPECT_TRUE(screenOf("alpha")->isShown());
    EXPECT_EQ(screenOf("alpha")->stagePosition().x, 0);
    EXPECT_THAT(overlayTexts(), ::testing::ElementsAre("Stagehand Class - ERROR", kUnknownSceneMessage, "OK"));
    EXPECT_EQ(console.str(), "") << "the console lines wait for the alert";
    // The fatal error is held back too, until the user has seen the alert.
    EXPECT_EQ(fatalErrors, 0);

    // A stopped manager refuses even a scene that is registered and works, and does not build its
    // screen.
    EXPECT_FALSE(stagehand->changeScene("beta"_scene));
    engine.advance(1000);
    EXPECT_EQ(probe.buildsOf("beta"), 0);

    auto ok = findText(engine, "OK");
    ASSERT_TRUE(ok);
    // Closing the alert releases what was held back: one console block and one fatal error.
    tapAt(engine, *ok);
    EXPECT_FALSE(alerts.isShowing());
    // The block is a line of 80 dashes, the message, the detail and the dashes again. It is
    // compared whole, so a repeated or extra line fails the test.
    std::string dashes(80, '-');
    EXPECT_EQ(console.str(),
              dashes + "\n" + kUnknownSceneMessage + "\nno screen module is registered under the name 'nowhere'\n" +
                  dashes + "\n");
    EXPECT_EQ(fatalErrors, 1);
    // Closing the alert does not bring the manager back to work.
    EXPECT_FALSE(stagehand->changeScene("beta"_scene));
}

// The clock is not advanced here, so the report must be written before changeScene returns.
TEST_F(ErrorsFixture, WithoutDebugTheConsoleLinesAndTheFatalErrorComeAtOnce)
{
    makeStagehand(false);
    EXPECT_FALSE(stagehand->changeScene("nowhere"_scene));
    EXPECT_FALSE(alerts.isShowing());
    EXPECT_THAT(console.str(), ::testing::HasSubstr(kUnknownSceneMessage));
    EXPECT_EQ(fatalErrors, 1);
}

struct ErrorCase {
    const char* name;
    // Must end in false. The popup rows join two calls with &&, so the second runs only if the
    // popup opened; had it not opened, the message check would still expose it.
    std::function<bool(Stagehand&)> call;
    // Written without the "Stagehand ERROR: " prefix, which the test adds.
    std::string message;
    // Expected directly after the message's line break. An empty detail demands nothing more, and
    // a closing line break pins the end of the detail line.
    std::string detail;
};

void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.name; }

class ErrorMessages : public ErrorsFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMessages, AreReportedWithTheirTextAndStopTheManager)
{
    const ErrorCase& row = GetParam();
    makeStagehand(false);
    changeAndSettle("alpha"_scene);
    EXPECT_FALSE(row.call(*stagehand));
    engine.advance(1000);
    EXPECT_TRUE(stagehand->isStopped());
    EXPECT_EQ(fatalErrors, 1);
    // The leading line break requires the message to start a line of its own. For NewThrows the
    // text sought ends in "on 'throws'.", a line break and "boom".
    EXPECT_THAT(console.str(), ::testing::HasSubstr("\nStagehand ERROR: " + row.message + "\n" + row.detail));
    // Holds for the popup rows as well: an open popup does not replace the current scene.
    EXPECT_EQ(stagehand->getCurrScene(), "alpha"_scene);
    EXPECT_FALSE(stagehand->changeScene("beta"_scene));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMessages,
    ::testing::Values(
        ErrorCase{"NewThrows", [](Stagehand& s) { return s.changeScene("throws"_scene, SceneEffect::MoveFromRight); },
                  "Failed to execute new( params ) function on 'throws'.", "boom\n"},
        ErrorCase{"NewReturnsNoGroup", [](Stagehand& s) { return s.changeScene("rect"_scene); },
                  "Module 'rect' must return a display group from new( params ).", ""},
        ErrorCase{"NewReturnsNothing", [](Stagehand& s) { return s.changeScene("empty"_scene); },
                  "Module 'empty' must return a display group from new( params ).", ""},
        ErrorCase{"FactoryMakesNothing", [](Stagehand& s) { return s.changeScene("noModule"_scene); },
                  "Failed to load module 'noModule' - Please check if the file exists and it is correct.",
                  "the module's factory made nothing\n"},
        ErrorCase{"InitVarsThrows", [](Stagehand& s) { return s.changeScene("initFails"_scene); },
                  "Failed to initiate variables of object 'initFails' - Please verify the localGroup.initVars() "
                  "function.",
                  "no vars\n"},
        ErrorCase{"ChangeInsideAPopup",
                  [](Stagehand& s) { return s.openPopUp("beta"_scene) && s.changeScene("one"_scene); },
                  "Could not change scene inside a popup.", ""},
        ErrorCase{"SecondPopup", [](Stagehand& s) { return s.openPopUp("beta"_scene) && s.openPopUp("one"_scene); },
                  "Could not load more then 1 popup.", ""},
        ErrorCase{"PageBelowOne", [](Stagehand& s) { return s.goToPage(0); },
                  "Cannot change to page lower then 1. page = 0", ""}));

} // namespace
} // namespace wk::testing
