#include "tests/information/InformationFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/net/Base64.hpp"
#include "scenes/SceneModule.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>

namespace wk {

namespace {

class UploadsStandIn : public SceneModule {
public:
    explicit UploadsStandIn(AppContext& context)
        : m_context(context)
    {}

    std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
    {
        m_context.state.scene = kUserUploadsScene;
        auto screen = std::make_unique<Group>();
        screen->add<Rect>(320, 480, Color::rgb(0x000000));
        screen->add<Text>(m_context.engine.fonts(), "Uploads stand-in").setPosition(20, 100);
        auto& more = screen->add<Text>(m_context.engine.fonts(), "More");
        more.setPosition(20, 200);
        more.onTap = [this](const TapEvent&) {
            m_context.stagehand.changeScene(kMoreScene, SceneEffect::OverFromBottom);
            return true;
        };
        return screen;
    }

private:
    AppContext& m_context;
};

// The value of a header line of a MIME message.
std::string headerOf(const std::string& message, const std::string& name)
{
    auto at = message.find(name + ": ");
    if (at == std::string::npos)
        return {};
    // Steps over the name, the colon and the space: for "To" that is 4 characters. If no line
    // break follows, the length is huge and substr cuts it to the rest of the message.
    at += name.size() + 2;
    return message.substr(at, message.find("\r\n", at) - at);
}

} // namespace

// Google Test does not allow ASSERT macros in a constructor, so a failed launch is recorded with
// EXPECT and the test body still runs.
InformationTest::InformationTest(HarnessOptions options)
    : harness(options)
{
    AppContext& context = harness.app().context();
    harness.app().scenes().add(kUserUploadsScene, [&context] { return std::make_unique<UploadsStandIn>(context); });
    EXPECT_TRUE(harness.runUntilText("Sort by:", 15000));
    EXPECT_TRUE(settle());
}

bool InformationTest::settle()
{
    // One frame first, so that a change just asked for can begin; otherwise the wait could find no
    // change under way and end at once.
    harness.advance(Engine::kFrameMs);
    return harness.engine().runUntil([this] { return !harness.stagehand().isChangingScene(); }, 3000);
}

SceneName InformationTest::scene() { return harness.stagehand().getCurrScene(); }

::testing::AssertionResult InformationTest::go(const std::string& text)
{
    auto tapped = harness.tapText(text);
    if (!tapped)
        return tapped;
    if (!settle())
        return ::testing::AssertionFailure() << "the change after \"" << text << "\" did not end";
    return ::testing::AssertionSuccess();
}

void InformationTest::openMoreFromFeatured()
{
    // A failed ASSERT here leaves this method, not the test that called it.
    harness.tap(280, 450);
    ASSERT_TRUE(settle());
    ASSERT_EQ(scene(), kMoreScene);
}

void InformationTest::openMoreFromUploads()
{
    harness.stagehand().changeScene(kUserUploadsScene);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(go("More"));
    ASSERT_EQ(scene(), kMoreScene);
}

void InformationTest::tapTitleButton() { harness.tap(31, 42); }

void InformationTest::openNewsAnswering(const std::string& body)
{
    // The answer has to be in place before the page opens and asks for the news.
    harness.network().setBody(body, "getNews");
    openMoreFromFeatured();
    ASSERT_TRUE(go("News"));
    ASSERT_EQ(scene(), kNewsScene);
    harness.advance(200);
}

std::optional<Box> InformationTest::textBox(const std::string& text)
{
    for (const VisibleText& shown : visibleTexts(harness.engine()))
        if (shown.text == text)
            return shown.box;
    return std::nullopt;
}

std::vector<std::filesystem::path> InformationTest::outbox()
{
    std::vector<std::filesystem::path> files;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(harness.documents() / "Outbox", error))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    // Directory order is unspecified, and callers compare two listings with set_difference, which
    // needs sorted input.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<WrittenMail> readMail(const std::filesystem::path& file)
{
    auto message = readTextFile(file);
    if (!message)
        return std::nullopt;
    const std::string bodyStart = "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    auto from = message->find(bodyStart);
    if (from == std::string::npos)
        return std::nullopt;
    from += bodyStart.size();
    // Base64 has no '-', so the first "--" after the start is where the encoded part ends.
    std::string encoded = message->substr(from, message->find("--", from) - from);
    encoded.erase(std::remove_if(encoded.begin(), encoded.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  encoded.end());
    auto body = base64Decode(encoded);
    if (!body)
        return std::nullopt;
    return WrittenMail{headerOf(*message, "To"), headerOf(*message, "Subject"), *body};
}

} // namespace wk
