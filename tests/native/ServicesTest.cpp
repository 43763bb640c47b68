/*
 * Tests four services against a temporary folder, a simulated screen and an in-process transport,
 * so no real network is needed. The picker and the login open sheets: each test advances time past
 * the slide, taps, and then inspects what the callback collected. The push token also arrives
 * through simulated time, while the device identifier is tested by building several Device objects
 * over the same folder.
 */
#include "platform/native/Device.hpp"
#include "platform/native/PhotoLibrary.hpp"
#include "platform/native/PushRegistration.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/native/SocialClient.hpp"

#include "platform/net/InProcessTransport.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

namespace wk {
namespace {

// Writes PNG data whatever the extension says, so b.jpg is a PNG inside. The ASSERT macros need a
// void function, and a failure returns from this helper only, not from the calling test.
void writePicture(const std::filesystem::path& file)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, 0x336699);
    ASSERT_EQ(IMG_SavePNG(surface, file.c_str()), 0);
    SDL_FreeSurface(surface);
}

TEST(PhotoLibrary, PickerListsPicturesByNameAndReturnsTheChosenOne)
{
    testing::TestScreen screen;
    auto photos = screen.folder() / "photos";
    PhotoLibrary missing(screen.engine(), photos);
    EXPECT_FALSE(missing.hasLibrary());
    std::filesystem::create_directories(photos);
    std::ofstream(photos / "notes.txt") << "not a picture";
    // A folder that exists but holds no picture counts as no library, just like a missing one.
    EXPECT_FALSE(missing.hasLibrary());
    for (const char* name : {"c.png", "a.PNG", "b.jpg"})
        writePicture(photos / name);

    PhotoLibrary library(screen.engine(), photos);
    ASSERT_TRUE(library.hasLibrary());
    auto pictures = library.pictures();
    // The text file is left out, and a.PNG is included, so the extension is matched regardless of
    // case.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].filename(), "a.PNG");
    EXPECT_EQ(pictures[2].filename(), "c.png");

    // Cancelling adds an empty optional, so the size tells whether an answer came and the element
    // tells whether it holds a picture.
    std::vector<std::optional<std::filesystem::path>> answers;
    ASSERT_TRUE(library.pick(screen.engine().scope(), [&](auto picture) { answers.push_back(picture); }));
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    // The second thumbnail of the first row.
    screen.tap({120, SheetPanel::kTop + SheetPanel::kBarHeight + 40});
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->filename(), "b.jpg");

    // Lets the first sheet slide out before the next one is opened.
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    ASSERT_TRUE(library.pick(screen.engine().scope(), [&](auto picture) { answers.push_back(picture); }));
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    ASSERT_TRUE(screen.tapText("Cancel"));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
}

TEST(SocialClient, ConsentThenFormPostToTheGraphAddress)
{
    testing::TestScreen screen;
    auto transport = std::make_unique<InProcessTransport>([](const HttpRequest& request) {
        return HttpResponse{request.url.ends_with("/me/feed") ? 200 : 404, "{\"id\":\"1\"}", false};
    });
    // The reference is taken before the move, because the engine owns the transport afterwards and
    // the local pointer is null.
    auto& network = *transport;
    screen.engine().setTransport(std::move(transport));
    SocialClient client(screen.engine(), "http://127.0.0.1:9/graph");
    std::vector<SocialEvent> events;
    auto listen = [&](const SocialEvent& e) { events.push_back(e); };

    client.login(screen.engine().scope(), "12345", {"publish_stream"}, listen);
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    ASSERT_TRUE(screen.tapText("Cancel"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "loginCancelled");
    EXPECT_FALSE(client.isLoggedIn());

    client.login(screen.engine().scope(), "12345", {"publish_stream"}, listen);
    screen.engine().advance(SheetPanel::kSlideMs + 20);
    ASSERT_TRUE(screen.tapText("Log in"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, "login");

    // The request is made while logged in and logout follows before any time passes. It is still
    // sent once and still reports success.
    client.request("me/feed", "POST", {{"message", "I just found the seed 'a&b=c?'"}, {"name", "x y"}});
    client.logout();
    screen.engine().advance(100);
    ASSERT_EQ(network.sent().size(), 1u);
    EXPECT_EQ(network.sent()[0].method, HttpRequest::Method::Post);
    EXPECT_EQ(network.sent()[0].url, "http://127.0.0.1:9/graph/me/feed");
    // Characters with a meaning in a form are percent-encoded, so the & and = inside the message
    // (%26 and %3D) can't be mistaken for field separators.
    EXPECT_EQ(network.sent()[0].body, "message=I%20just%20found%20the%20seed%20%27a%26b%3Dc%3F%27&name=x%20y");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].type, SocialEvent::Type::Request);
    EXPECT_FALSE(events[2].isError);

    // After the logout a request fails at once: the error event is there without advancing time.
    client.request("me/feed", "POST", {});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[3].isError);
}

TEST(PushRegistration, DeliversAStableTokenShortlyAfterAsked)
{
    testing::TestScreen screen;
    PushRegistration push(screen.engine(), "0123456789abcdef0123456789abcdef01234567");
    std::vector<std::string> tokens;
    screen.engine().events().addListener(screen.engine().scope(), "remoteRegistration",
                                         [&](const RuntimeEvent& e) { tokens.push_back(e.field("token")); });
    push.registerForPush({"badge", "sound", "alert"});
    // Stops 50 ms short of the delay, then goes 50 ms past it, so the token is pinned to that
    // window.
    screen.engine().advance(PushRegistration::kDelayMs - 50);
    EXPECT_TRUE(tokens.empty());
    screen.engine().advance(100);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].size(), 64u);
    EXPECT_EQ(tokens[0], PushRegistration::tokenFor("0123456789abcdef0123456789abcdef01234567"));
    // The token depends on the identifier: a change in its first digit alone gives a different
    // one.
    EXPECT_NE(tokens[0], PushRegistration::tokenFor("1123456789abcdef0123456789abcdef01234567"));
}

TEST(Device, IdentifierIsMadeOnceAndKept)
{
    testing::TestScreen screen;
    auto folder = screen.folder() / "data";
    Device first("iPhone", DeviceKind::Simulator, folder);
    EXPECT_TRUE(Device::isIdentifier(first.identifier()));
    EXPECT_TRUE(first.isSimulator());
    Device again("iPad", DeviceKind::Device, folder);
    // Model and kind differ, yet the identifier stored in the folder is taken over.
    EXPECT_EQ(again.identifier(), first.identifier());
    EXPECT_EQ(again.model(), "iPad");
    EXPECT_FALSE(again.isSimulator());

    // Overwrites the stored identifier with invalid text, which has to be replaced by a new
    // identifier rather than returned.
    std::ofstream(folder / Device::kIdentifierFile) << "not hex";
    Device repaired("iPhone", DeviceKind::Simulator, folder);
    EXPECT_TRUE(Device::isIdentifier(repaired.identifier()));
    EXPECT_NE(repaired.identifier(), first.identifier());
}

} // namespace
} // namespace wk
