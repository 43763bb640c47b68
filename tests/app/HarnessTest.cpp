/*
 * Checks the test harness itself, from both sides the app tests lean on. One test registers a
 * small screen and drives it by its visible text; the other sends requests through the engine's
 * transport and expects the in-process service to answer them.
 */
#include "tests/harness/AppHarness.hpp"

#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "scenes/stagehand.hpp"

#include <fstream>

namespace wk {
namespace {

// A screen with two lines and a button, for driving the harness as a user would.
class ButtonScreen : public SceneModule {
public:
    // Both references are kept, so the engine and the counter must outlive the screen.
    ButtonScreen(Engine& engine, int& taps)
        : m_engine(engine)
        , m_taps(taps)
    {}
    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        auto screen = std::make_unique<Group>();
        screen->add<Text>(m_engine.fonts(), "First line").setPosition(20, 100);
        screen->add<Text>(m_engine.fonts(), "Second line").setPosition(20, 140);
        auto& button = screen->add<Text>(m_engine.fonts(), "Press me");
        button.setPosition(20, 300);
        // The handler captures the module, which therefore has to live as long as the button can
        // be tapped.
        button.onTap = [this](const TapEvent&) {
            ++m_taps;
            return true;
        };
        return screen;
    }

private:
    Engine& m_engine;
    int& m_taps;
};

constexpr SceneName kButtonsScene{"buttons"};

TEST(Harness, DrivesAScreenByWhatIsOnIt)
{
    // Launching is put off so that the extra scene can be registered first.
    AppHarness harness(HarnessOptions{.launch = LaunchNow::No});
    int taps = 0;
    harness.app().scenes().add(kButtonsScene, [&] { return std::make_unique<ButtonScreen>(harness.engine(), taps); });
    harness.launch();
    ASSERT_TRUE(harness.stagehand().changeScene(kButtonsScene, SceneEffect::MoveFromRight));
    ASSERT_TRUE(harness.runUntilText("Press me", 1000));
    // Gives the move from the right time to finish before the screen is read and tapped.
    harness.advance(400);

    EXPECT_TRUE(harness.expectOrder({"First line", "Second line", "Press me"}));
    EXPECT_FALSE(harness.expectOrder({"Second line", "First line"}));
    EXPECT_TRUE(harness.tapText("Press me"));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(harness.tapText("Absent"));
    EXPECT_FALSE(harness.alertPress("OK")) << "no alert is on show";
    // Part of a text is enough: "Second" finds "Second line".
    EXPECT_TRUE(harness.hasText("Second"));
}

TEST(Harness, TheNetworkIsTheSeedServiceInThisProcess)
{
    AppHarness harness;
    const AppSettings& settings = harness.app().options().settings;
    auto probe = harness.engine().transport().blockingGet(settings.connectivityProbeUrl, 1000);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    EXPECT_EQ(probe->body, "pong");

    auto foreign = harness.engine().transport().blockingGet("http://elsewhere.example/ping", 1000);
    // No answer and an error answer both count as unreachable.
    EXPECT_TRUE(!foreign || foreign->isError) << "only the service's host is on this network";

    std::optional<HttpResponse> answer;
    Owner owner;
    auto database = harness.documents() / "db.sqlite";
    harness.engine().transport().download(owner, settings.serviceBaseUrl + "db.sqlite", database,
                                          [&](const HttpResponse& response) { answer = response; });
    // The download answers through a callback, so the engine is run until it has arrived, for 1000
    // at most.
    ASSERT_TRUE(harness.engine().runUntil([&] { return answer.has_value(); }, 1000));
    EXPECT_EQ(answer->status, 200);
    std::ifstream file(database, std::ios::binary);
    // An SQLite file starts with these 15 characters and a zero byte, which is not read. A shorter
    // file would leave zeros here and fail the comparison.
    std::string header(15, '\0');
    file.read(header.data(), 15);
    EXPECT_EQ(header, "SQLite format 3");
}

} // namespace
} // namespace wk
