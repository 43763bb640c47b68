/*
 * Runs the app in a harness for tests of the suggest form: it paints three photos into a temporary
 * folder, launches the app, opens the form and turns taps, typing and picking into single calls.
 * Controls without text are hit at fixed points that hold while the form is not shifted, so a
 * field has to be left with pressReturn() before the next one is tapped. What the app did is read
 * back from the texts on screen and the log of sent requests.
 */
#include "tests/contact/ContactFixture.hpp"

#include "platform/display/Image.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/native/SheetPanel.hpp"
#include "platform/net/UrlEscape.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "state/SceneNames.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <stdexcept>

namespace wk {

namespace {

// Throws instead of asserting: it runs in the constructor's initialiser list and has to return a
// folder, where ASSERT can't be used. GoogleTest reports the exception as a failure of the test.
TemporaryFolder photoFolder()
{
    auto folder = TemporaryFolder::create();
    if (!folder)
        throw std::runtime_error(folder.error());
    return std::move(folder).value();
}

// Searches depth first and gives the first shown image of that name, or null. The pointer belongs
// to the display tree and holds as long as the image stays in it.
const Image* findImage(const DisplayObject& object, const std::string& name)
{
    if (auto* image = dynamic_cast<const Image*>(&object); image && image->isShown() && image->source().name == name)
        return image;
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children()) {
            if (const Image* found = findImage(*child, name))
                return found;
        }
    }
    return nullptr;
}

} // namespace

// Slots 1 and 4 lie at y = 87 and 87 + 89 = 176, the others at even steps of 89 / 3 between them:
// slot 2 is at about 116.7.
Point contactAt::slot(int n) { return Point{283, 74 + 13 + static_cast<float>(n - 1) * (115 - 26) / 3.0f}; }

std::string SentUpload::value(const std::string& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    // Names the key, so a failed comparison tells which field was not sent.
    return "(missing " + key + ")";
}

// The order of the members matters: the folder is made first, and the harness, declared last, is
// gone before the folder is. The launch waits for openList(), so the photos are in place when the
// app starts.
ContactTest::ContactTest(bool withPhotos)
    : m_photoFolder(photoFolder())
    , m_photos(m_photoFolder.path())
    , harness(HarnessOptions{.launch = LaunchNow::No,
                             .photos = withPhotos ? std::optional(m_photoFolder.path()) : std::nullopt})
{
    // Small screenshots painted like the service's, so each decodes at once.
    for (int n = 1; n <= 3; ++n) {
        auto painted = seedservice::paintWorldMap("photo" + std::to_string(n), n, 96, 64);
        if (!seedservice::writeJpeg(painted, m_photos / ("shot" + std::to_string(n) + ".jpg")))
            throw std::runtime_error("cannot paint a test photo");
    }
}

ContactTest::~ContactTest() = default;

void ContactTest::openList()
{
    harness.launch();
    auto listShown = [this] { return currentScene() == kFeaturedScene && !harness.stagehand().isChangingScene(); };
    ASSERT_TRUE(harness.engine().runUntil(listShown, 15000));
}

void ContactTest::openForm()
{
    harness.tap(295, 42);
    ASSERT_TRUE(settle());
    ASSERT_EQ(currentScene(), kContactScene);
}

bool ContactTest::settle()
{
    // One frame first, so that a tap just made can begin its scene change; without it the
    // condition might hold before anything has moved.
    harness.advance(Engine::kFrameMs);
    bool settled = harness.engine().runUntil([this] { return !harness.stagehand().isChangingScene(); }, 3000);
    harness.advance(100);
    return settled;
}

SceneName ContactTest::currentScene() { return harness.stagehand().getCurrScene(); }

void ContactTest::tap(Point at)
{
    harness.tap(at.x, at.y);
    harness.advance(50);
}

void ContactTest::typeInto(Point at, const std::string& text)
{
    tap(at);
    harness.advance(250);
    harness.type(text);
}

void ContactTest::pressReturn()
{
    harness.key(Key::Return);
    harness.advance(250);
}

void ContactTest::fillNameAndSeed(const std::string& name, const std::string& seed)
{
    typeInto(contactAt::kNameField, name);
    pressReturn();
    typeInto(contactAt::kSeedField, seed);
    pressReturn();
}

::testing::AssertionResult ContactTest::tickVersion(const std::string& row)
{
    auto tapped = harness.tapText(row);
    harness.advance(150);
    return tapped;
}

::testing::AssertionResult ContactTest::pickPhoto(const std::string& fileName)
{
    tap(contactAt::kPictureBox);
    harness.advance(SheetPanel::kSlideMs + 50);
    const Image* thumbnail = findImage(harness.engine().overlay(), std::filesystem::absolute(photo(fileName)).string());
    if (!thumbnail)
        return ::testing::AssertionFailure() << "the picker shows no " << fileName;
    Box box = thumbnail->boundsInParent();
    // The box is in the parent's coordinates, while a tap needs stage points.
    Point centre = thumbnail->parent()->stageTransform().apply(Point{box.x + box.width / 2, box.y + box.height / 2});
    harness.tap(centre.x, centre.y);
    // Waits for the sheet to slide away and for the 400 ms of the slot's tick.
    harness.advance(SheetPanel::kSlideMs + 450);
    return ::testing::AssertionSuccess();
}

void ContactTest::waitForCheck() { harness.advance(200); }

::testing::AssertionResult ContactTest::sendAndConfirm(const std::string& expectedAlert)
{
    tap(contactAt::kSend);
    if (!harness.hasText("Reminder"))
        return ::testing::AssertionFailure() << "send did not remind";
    if (auto pressed = harness.alertPress("Ok"); !pressed)
        return pressed;
    if (!harness.runUntilText(expectedAlert, 10000))
        return ::testing::AssertionFailure() << "no \"" << expectedAlert << "\" after the upload";
    return ::testing::AssertionSuccess();
}

std::vector<HttpRequest> ContactTest::requestsWith(const std::string& urlPart)
{
    std::vector<HttpRequest> found;
    for (const HttpRequest& request : harness.network().sent()) {
        if (request.url.find(urlPart) != std::string::npos)
            found.push_back(request);
    }
    return found;
}

std::optional<SentUpload> ContactTest::lastUpload()
{
    auto uploads = requestsWith("seedscript.php?uploadSeed=");
    if (uploads.empty())
        return std::nullopt;
    const HttpRequest& request = uploads.back();
    SentUpload sent;
    sent.body = request.body;
    std::string query = request.url.substr(request.url.find('?') + 1);
    std::size_t from = 0;
    // Splits before unescaping, so an escaped & stays inside its value: a=1&b=x%26y gives a with 1
    // and b with x&y. No & follows the last pair; end is then the query's length and from passes
    // it, which ends the loop.
    while (from <= query.size()) {
        std::size_t end = std::min(query.find('&', from), query.size());
        std::string pair = query.substr(from, end - from);
        std::size_t equals = pair.find('=');
        sent.query.emplace_back(pair.substr(0, equals), unescapeUrlValue(pair.substr(equals + 1)));
        from = end + 1;
    }
    return sent;
}

std::optional<float> ContactTest::textTop(const std::string& text)
{
    for (const VisibleText& shown : visibleTexts(harness.engine())) {
        if (shown.text == text)
            return shown.box.y;
    }
    return std::nullopt;
}

std::vector<std::string> ContactTest::temporaryFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(harness.temporary()))
        names.push_back(entry.path().filename().string());
    return names;
}

std::optional<std::pair<int, int>> jpegSize(const std::string& bytes)
{
    // The stream reads from bytes without copying them, and loading does not close it, so it is
    // closed here whether or not the picture decodes.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* picture = stream ? IMG_LoadJPG_RW(stream) : nullptr;
    if (stream)
        SDL_RWclose(stream);
    if (!picture)
        return std::nullopt;
    std::pair<int, int> size{picture->w, picture->h};
    SDL_FreeSurface(picture);
    return size;
}

} // namespace wk
