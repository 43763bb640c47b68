/*
 * Builds the app and its service in one process and turns test calls into engine input. Set-up
 * runs from the data outwards: store, demo seeds, exported catalogue, router, engine, transport,
 * then the app. The app's requests reach the router through route(), with no socket between. Input
 * methods hand events to the engine, and the query methods read its display tree as it stands, so
 * a test sees a change only after enough virtual time has run.
 */
#include "tests/harness/AppHarness.hpp"

#include "app/DisplayConfiguration.hpp"
#include "app/StartupSequence.hpp"
#include "platform/display/Image.hpp"
#include "platform/driver/Gestures.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/store/Store.hpp"

#include <stdexcept>

namespace wk {
namespace {

// Turns a failed creation into an exception, because the folders are made in the constructor's
// initializer list, where there is no result to return.
TemporaryFolder makeFolder()
{
    auto folder = TemporaryFolder::create();
    if (!folder)
        throw std::runtime_error(folder.error());
    return std::move(folder).value();
}

// The service's address in this process: the build's default service, which every derived address follows.
AppSettings harnessSettings() { return resolveSettings(buildSettings(), {}); }

// Gives scheme, host and port without the path. With "://" at index 4 the host starts at 7, so the
// slash that ends it is looked for from there. An address without a path comes back whole, and one
// without a scheme gives an empty string.
std::string originOf(const std::string& url)
{
    auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    auto path = url.find('/', scheme + 3);
    return url.substr(0, path);
}

} // namespace

// Throws when the service cannot be set up, so a test never runs on half a catalogue. m_documents
// is created even when the options name an earlier folder; documents() chooses between the two.
AppHarness::AppHarness(HarnessOptions options)
    : m_options(std::move(options))
    , m_documents(makeFolder())
    , m_temporary(makeFolder())
    , m_serviceData(makeFolder())
{
    auto store = seedservice::Store::open(serviceData() / "store.sqlite");
    if (!store)
        throw std::runtime_error("cannot open the service store: " + store.error());
    // The store moves to the heap before anything takes a reference to it, so the one given to the
    // router stays good while m_store holds it.
    m_store = std::make_unique<seedservice::Store>(std::move(store.value()));
    seedservice::DemoOptions demo{m_options.seedsPerPlatform, m_options.randomSeed, m_options.paintScreenshots};
    if (auto made = seedservice::generateDemo(*m_store, serviceData(), demo); !made)
        throw std::runtime_error("cannot make the demo catalogue: " + made.error());
    // The export comes after the demo seeds are in the store, since it is made from the store's
    // contents.
    if (auto exported = seedservice::exportCatalogue(*m_store, serviceData()); !exported)
        throw std::runtime_error("cannot export the catalogue: " + exported.error());
    m_router = std::make_unique<seedservice::Router>(*m_store, serviceData());

    AppFolders folders{documents(), m_temporary.path(), defaultResourceFolder()};
    EngineConfig config;
    config.clock = ClockMode::Virtual;
    config.display = displayConfigurationFor(m_options.model, 2);
    config.folders = AssetFolders{folders.resources, folders.documents, folders.temporary};
    m_engine = std::make_unique<Engine>(config);
    // route() reads the service address from m_app, which is set last, so no request may go out
    // before the constructor has made the app.
    auto network = std::make_unique<InProcessTransport>([this](const HttpRequest& request) { return route(request); });
    // The plain pointer is taken before ownership moves to the engine. It is good only while the
    // engine keeps this transport.
    m_network = network.get();
    m_engine->setTransport(std::move(network));

    AppOptions app;
    app.model = m_options.model;
    app.settings = harnessSettings();
    app.folders = folders;
    app.photos = m_options.photos;
    app.console = &m_console;
    app.mail = m_options.mail;
    // A missing opener returns false before the address is recorded, so openedUrls() lists only
    // addresses that were opened.
    app.urlOpener = [this](const std::string& url) {
        if (m_options.opener == UrlOpener::Missing)
            return false;
        m_openedUrls.push_back(url);
        return true;
    };
    m_app = std::make_unique<App>(*m_engine, std::move(app));
    if (m_options.launch == LaunchNow::Yes)
        launch();
}

// The explicit resets fix the order for the parts that use each other. The remaining members go in
// reverse order of declaration: router, store, and the folders last, after the store inside them
// has gone.
AppHarness::~AppHarness()
{
    // The app's screens and requests go before the engine and the service they use.
    m_startup.reset();
    m_app.reset();
    m_engine.reset();
}

void AppHarness::launch()
{
    m_app->launch();
    // The start-up sequence is built from the app's context, so the app's own launch steps come
    // first. Until this line has run, m_startup is null and startup() must not be called.
    m_startup = runStartup(m_app->context());
}

// Translates the app's request into the service's form and the answer back. A request to another
// origin gets status 0 and the failure flag instead of an HTTP error, as no server answered it.
HttpResponse AppHarness::route(const HttpRequest& request)
{
    const std::string origin = originOf(m_app->options().settings.serviceBaseUrl);
    if (originOf(request.url) != origin)
        return HttpResponse{0, {}, true}; // no such host on this network
    std::string target = request.url.substr(origin.size());
    seedservice::Request routed;
    routed.method = request.method == HttpRequest::Method::Post ? "POST" : "GET";
    auto question = target.find('?');
    // "/a?b=1" splits into path "/a" and query "b=1". Without a question mark, find gives npos, so
    // the whole target is the path and the query stays empty.
    routed.path = target.substr(0, question);
    if (question != std::string::npos)
        routed.query = target.substr(question + 1);
    routed.body = request.body;
    // A header the app did not send becomes an empty string.
    routed.ifNoneMatch = findHeader(request.headers, "If-None-Match").value_or("");
    routed.acceptIm = findHeader(request.headers, "A-IM").value_or("");
    // What curl sends when asked for a compressed answer; the transport unpacks it as curl would.
    routed.acceptEncoding = request.acceptGzip ? "deflate, gzip" : "";
    auto answer = m_router->handle(routed);
    HttpResponse response{answer.status, std::move(answer.body), false};
    for (auto& [name, value] : answer.headers)
        response.headers.push_back({name, value});
    return response;
}

::testing::AssertionResult AppHarness::tapText(const std::string& text)
{
    auto point = findText(*m_engine, text);
    if (!point)
        return ::testing::AssertionFailure() << "no \"" << text << "\" on screen; it shows:\n" << screenDump();
    tapAt(*m_engine, *point);
    return ::testing::AssertionSuccess();
}

void AppHarness::tap(float x, float y) { tapAt(*m_engine, Point{x, y}); }

void AppHarness::drag(Point from, Point to, double durationMs) { wk::drag(*m_engine, from, to, durationMs); }

// Runs one frame after the input, so the screen has had a chance to react before the test looks.
// key() and wheel() do the same.
void AppHarness::type(const std::string& text)
{
    m_engine->input().textInput(text);
    m_engine->advance(Engine::kFrameMs);
}

void AppHarness::key(Key which, bool shift)
{
    m_engine->input().key(KeyEvent{which, shift});
    m_engine->advance(Engine::kFrameMs);
}

void AppHarness::wheel(Point over, float points)
{
    m_engine->input().wheel(over, points);
    m_engine->advance(Engine::kFrameMs);
}

std::vector<std::string> AppHarness::texts()
{
    std::vector<std::string> out;
    for (auto& text : visibleTexts(*m_engine))
        out.push_back(text.text);
    return out;
}

bool AppHarness::hasText(const std::string& text) { return findVisibleText(visibleTexts(*m_engine), text).has_value(); }

namespace {

// Walks the tree depth first, children in their stored order, so the names come out in drawing
// order. A picture drawn twice is listed twice, which lets tests count.
void collectPictures(const DisplayObject& object, std::vector<std::string>& names)
{
    if (auto* image = dynamic_cast<const Image*>(&object); image && image->isShown())
        names.push_back(image->source().name);
    if (auto* group = dynamic_cast<const Group*>(&object))
        for (const auto& child : group->children())
            collectPictures(*child, names);
}

// The same walk for spinners. The pointers belong to the display tree, so use them before the
// engine runs on and the screen can drop them.
void collectSpinners(const DisplayObject& object, std::vector<const ActivityIndicator*>& out)
{
    if (auto* spinner = dynamic_cast<const ActivityIndicator*>(&object); spinner && spinner->isShown())
        out.push_back(spinner);
    if (auto* group = dynamic_cast<const Group*>(&object))
        for (const auto& child : group->children())
            collectSpinners(*child, out);
}

} // namespace

std::vector<const ActivityIndicator*> AppHarness::spinnersShown()
{
    std::vector<const ActivityIndicator*> spinners;
    collectSpinners(m_engine->stage(), spinners);
    return spinners;
}

std::vector<std::string> AppHarness::picturesShown()
{
    std::vector<std::string> names;
    collectPictures(m_engine->stage(), names);
    return names;
}

::testing::AssertionResult AppHarness::expectOrder(const std::vector<std::string>& wanted)
{
    auto shown = visibleTexts(*m_engine);
    std::size_t from = 0;
    // Takes the earliest match for each wanted text and searches on from there. A match is a part
    // of the shown text, so "seed" finds "seed 28".
    for (const auto& text : wanted) {
        std::size_t at = from;
        while (at < shown.size() && shown[at].text.find(text) == std::string::npos)
            ++at;
        if (at == shown.size())
            return ::testing::AssertionFailure()
                << "\"" << text << "\" is not on screen below the texts before it; it shows:\n"
                << screenDump();
        // Steps past the match, so one shown text cannot serve two wanted ones. Wanting A, A on a
        // screen of A, B, A matches indexes 0 and 2.
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppHarness::alertPress(const std::string& label)
{
    for (auto& text : visibleTexts(*m_engine)) {
        // Only the overlay layer counts and the label must match in full, so the same word on the
        // screen behind the alert is not tapped.
        if (text.layer == Layer::Overlay && text.text == label) {
            // Aims at the middle of the visible part: a box at x 100 and 80 wide is tapped at 140.
            tapAt(*m_engine,
                  Point{text.visibleBox.x + text.visibleBox.width / 2, text.visibleBox.y + text.visibleBox.height / 2});
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no alert button \"" << label << "\"; the screen shows:\n" << screenDump();
}

void AppHarness::advance(double ms) { m_engine->advance(ms); }

bool AppHarness::runUntilText(const std::string& text, double limitMs)
{
    return m_engine->runUntil([this, &text] { return hasText(text); }, limitMs);
}

bool AppHarness::screenshot(const std::filesystem::path& png)
{
    // Drawn only for the shot, so the frames of a test cost no drawing.
    auto renderer = makeRenderer(RenderTarget::Headless, *m_engine);
    if (!renderer)
        return false;
    m_engine->setRenderer(std::move(renderer));
    // The new renderer has drawn nothing yet, so one frame must run before the picture is saved.
    m_engine->frame();
    bool saved = m_engine->renderer()->screenshot(png);
    // Taken away again whether or not the save worked, so later frames go back to drawing nothing.
    m_engine->setRenderer(nullptr);
    return saved;
}

// Lists the visible texts one per line in quotes, for the failure messages above.
std::string AppHarness::screenDump()
{
    std::string dump;
    for (auto& text : visibleTexts(*m_engine))
        dump += "  \"" + text.text + "\"\n";
    return dump;
}

} // namespace wk
