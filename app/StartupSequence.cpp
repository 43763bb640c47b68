#include "app/StartupSequence.hpp"

#include "app/DisplayConfiguration.hpp"
#include "app/SplashPictures.hpp"
#include "data/LocalFiles.hpp"
#include "data/Platform.hpp"
#include "data/SearchIndexer.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/PushRegistration.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "scenes/stagehand.hpp"
#include "service/ScriptAnswers.hpp"
#include "service/ScriptRequests.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace wk {
namespace {

// Pictures every screen uses, decoded once at start and kept, hidden, for the life of the app.
constexpr const char* kInterfacePictures[] = {
    "backgrounds/appBackground.png",
    "bars/titleBar.png",
    "bars/toolbar.png",
    "bars/tabBar.png",
    "buttons/back.png",
    "buttons/backPressed.png",
    "buttons/done.png",
    "buttons/donePressed.png",
    "buttons/categories.png",
    "buttons/categoriesPressed.png",
    "buttons/suggest.png",
    "buttons/suggestPressed.png",
    "buttons/switchFeatured.png",
    "buttons/switchFeaturedPressed.png",
    "buttons/switchUploads.png",
    "buttons/switchUploadsPressed.png",
    "ui/checkBox.png",
    "ui/checkBoxTicked.png",
    "anim/spinner.png",
    "ui/rowHighlight.png",
    "ui/rowArrow.png",
    "markers/unseen.png",
    "markers/seen.png",
};
static_assert(std::size(kInterfacePictures) == 23);

constexpr float kNoticeSpinnerSize = 16;
constexpr float kNoticeGap = 6;

} // namespace

StartupSequence::StartupSequence(AppContext& context)
    : m_context(context)
{}

StartupSequence::~StartupSequence() { cancelBound(); }

std::unique_ptr<StartupSequence> runStartup(AppContext& context, std::optional<SeedLink> open)
{
    auto sequence = std::make_unique<StartupSequence>(context);
    if (open)
        sequence->openAfterwards(std::move(*open));
    sequence->start();
    return sequence;
}

void StartupSequence::start()
{
    installPushListener();
    createInterfacePictures();
    removeLeftoverDownloads(m_context.folders.documents);
    checkDocuments();
    m_timer = m_context.engine.timers().every(*this, kTickMs, Timers::kEndless, [this] { tick(); });
    // The probe holds the event thread: without a frame first, a slow service leaves the window black.
    m_context.engine.present();
    probeConnectivity();
}

void StartupSequence::installPushListener()
{
    m_context.engine.events().addListener(*this, "remoteRegistration", [this](const RuntimeEvent& event) {
        AppState& state = m_context.state;
        state.pushtoken = event.field("token");
        HttpRequest request{HttpRequest::Method::Get,
                            seedscript::addUser(m_context.settings.serviceBaseUrl, state.udid, *state.pushtoken),
                            {}};
        // The answer is ignored, and a failure is not retried.
        m_context.engine.transport().send(*this, std::move(request), [](const HttpResponse&) {});
    });
    m_context.push.registerForPush(std::vector<std::string>(kPushKinds.begin(), kPushKinds.end()));
}

void StartupSequence::createInterfacePictures()
{
    Engine& engine = m_context.engine;
    for (const char* name : kInterfacePictures) {
        auto& picture = engine.stage().add<Image>(engine.images(), ImageSource{name});
        picture.visible = false;
    }
}

void StartupSequence::tick()
{
    if (++m_ticks != kFallbackTick)
        return;
    m_context.state.doDownload = false;
    finishStartup();
}

void StartupSequence::probeConnectivity()
{
    auto answer = m_context.engine.transport().blockingGet(m_context.settings.connectivityProbeUrl, kProbeTimeoutMs);
    if (answer && !answer->isError) {
        startDownload();
        return;
    }
    // Start-up does not wait for the button.
    m_offlineAlert =
        m_context.alerts.show(*this, "Internet connection required",
                              "This app requires an internet connection to display all the latest seeds.", {"Ok"});
    if (std::filesystem::exists(m_context.folders.documents / kSeedDatabaseFile))
        finishStartup();
    else
        waitForDatabase(Waiting::Unreachable);
}

void StartupSequence::startDownload()
{
    m_downloading = true;
    downloadDatabase(m_context.engine.transport(), *this, m_context.settings.filesBaseUrl, m_context.folders.documents,
                     currentUnixSeconds(), [this](DownloadOutcome outcome) { downloaded(outcome); });
}

void StartupSequence::downloaded(DownloadOutcome outcome)
{
    m_downloading = false;
    m_lastDownloadFailed = !holdsCurrentDatabase(outcome);
    if (m_finished)
        return;
    if (holdsCurrentDatabase(outcome)) {
        m_retryMs = kFirstRetryMs;
        // The service answered, so the connection the alert asked for is there.
        if (m_offlineAlert)
            m_context.alerts.close(m_offlineAlert);
        m_offlineAlert = 0;
    }
    if (m_waitingForDatabase) {
        // The app opens as soon as a database is here; the status answer, whenever it comes, sets stat.
        if (holdsCurrentDatabase(outcome)) {
            checkStatus();
            finishStartup();
        } else {
            if (m_documents == FolderRoom::Writable)
                showWaitingNotice(Waiting::Unreachable);
            retryLater();
        }
        return;
    }
    // The fallback has opened the app: this late download changes nothing.
    if (!m_context.state.doDownload)
        return;
    if (outcome == DownloadOutcome::NoAnswer) {
        retryLater();
        return;
    }
    checkStatus();
}

void StartupSequence::retryLater()
{
    m_retry = m_context.engine.timers().after(*this, m_retryMs, [this] { startDownload(); });
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void StartupSequence::checkStatus()
{
    HttpRequest request{
        HttpRequest::Method::Get, seedscript::checkStat(m_context.settings.serviceBaseUrl, m_context.state.udid), {}};
    m_context.engine.transport().send(*this, std::move(request), [this](const HttpResponse& response) {
        // Even an answer after the fallback sets stat, for the screens built from then on.
        if (auto picturesOff = seedscript::parseStatusSwitch(response)) {
            m_context.state.stat = *picturesOff;
            m_context.state.statAnswered = true;
        }
        finishStartup();
    });
}

void StartupSequence::finishStartup()
{
    if (m_finished)
        return;
    m_context.engine.timers().cancel(m_timer);
    createLocalFiles(m_context.folders.documents);

    auto database = SeedDatabase::open(m_context.folders.documents / kSeedDatabaseFile);
    if (!database) {
        std::cout << "start-up: no seed database yet (" << database.error() << ")\n";
        // A copy that can't be opened is fetched whole, not confirmed by its tag as current.
        forgetDatabaseTags(m_context.folders.documents);
        waitForDatabase(m_documents == FolderRoom::Writable ? Waiting::Fetching : Waiting::CannotSave);
        return;
    }
    m_finished = true;

    AppState& state = m_context.state;
    for (auto key : kPlatformKeys) {
        std::string platform(key);
        state.numrows[platform] = database.value().countRows(platform);
        state.listPos[platform] = 0;
        state.cat[platform] = "new";
    }
    auto summary = database.value().loadVersions();
    state.versions = std::move(summary.versions);
    state.allVersions = std::move(summary.allVersions);
    // The catalogue this run opens with is the one to search, whether it just arrived or is an earlier one.
    m_context.searchIndex.refresh();

    // The splash stays until the first screen is in place over it, so no frame between them is empty.
    if (m_open)
        state.platform = m_open->platform;
    m_context.engine.events().addListener(*this, Stagehand::kOrganizeImagesEvent, [this](const RuntimeEvent&) {
        removeSplash();
        if (m_firstScreenShown)
            m_context.engine.afterNextFrame(*this, std::exchange(m_firstScreenShown, nullptr));
        // The scene manager takes a change only once the one that ends here is over.
        m_context.engine.defer(*this, [this] { openLink(); });
    });
    m_context.stagehand.changeScene(kFeaturedScene);
}

// From the featured list of the link's platform, as a tap on a row would. An upload's record comes only with
// the uploads list's pages, so an upload's link opens that list.
void StartupSequence::openLink()
{
    if (!m_open)
        return;
    SeedLink link = std::move(*m_open);
    m_open.reset();
    AppState& state = m_context.state;
    if (link.kind == SeedLink::Kind::Upload) {
        m_context.stagehand.changeScene(kUserUploadsScene);
        return;
    }
    state.pageTable.assign(1, PageEntry{link.id});
    state.which = 1;
    m_context.stagehand.changeScene(kSeedScene, SceneEffect::MoveFromRight);
}

void StartupSequence::removeSplash()
{
    for (auto* shown : {m_context.launchPicture.get(), static_cast<DisplayObject*>(m_waitingNotice.get())})
        if (shown && shown->parent())
            shown->parent()->remove(*shown);
}

// A first run that is offline, or whose first download is slower than the fallback, has no database to
// open. The splash stays with a notice, downloads go on in the background, and the app opens as soon as
// a whole database has arrived.
void StartupSequence::waitForDatabase(Waiting why)
{
    m_waitingForDatabase = true;
    if (why == Waiting::Fetching && m_lastDownloadFailed)
        why = Waiting::Unreachable;
    if (!m_shownNotice || why != Waiting::Fetching)
        showWaitingNotice(why);
    if (!m_downloading && !m_context.engine.timers().isPending(m_retry))
        startDownload();
}

void StartupSequence::showWaitingNotice(Waiting why)
{
    if (m_documents != FolderRoom::Writable)
        why = Waiting::CannotSave;
    if (m_shownNotice == why)
        return;
    m_shownNotice = why;
    Engine& engine = m_context.engine;
    if (Group* old = m_waitingNotice.get())
        old->parent()->remove(*old);

    const std::string folder = m_context.folders.documents.string();
    std::string title;
    std::string hint;
    switch (why) {
    case Waiting::Fetching:
        title = "Fetching the seed catalogue";
        hint = "(Make sure you have an internet connection)";
        break;
    case Waiting::Unreachable:
        title = kUnreachable;
        hint = kRetriesOnItsOwn;
        break;
    case Waiting::CannotSave:
        title = "Worldkeys cannot save its data";
        hint = "The folder " + folder + (m_documents == FolderRoom::Full ? " is full." : " can't be written.");
        break;
    }
    float width = engine.display().contentWidth;
    auto& notice = engine.stage().add<Group>();
    // In the band between the launch picture's art and the app's name, the spinner beside the heading.
    notice.setPosition(0, kLaunchArtBottom + 4);
    auto& heading = notice.add<Text>(engine.fonts(), title, TextStyle{FontSpec{kSystemFontBold, 14}, look::kText});
    bool spins = why == Waiting::Fetching;
    float lineWidth = heading.width() + (spins ? kNoticeSpinnerSize + kNoticeGap : 0);
    float left = (width - lineWidth) / 2;
    if (spins) {
        auto& spinner = notice.add<ActivityIndicator>(engine, kNoticeSpinnerSize);
        spinner.setPosition(left, (heading.height() - kNoticeSpinnerSize) / 2);
        left += kNoticeSpinnerSize + kNoticeGap;
    }
    heading.setPosition(left, 0);
    auto& detail = notice.add<Text>(engine.fonts(), hint,
                                    TextStyle{FontSpec{kSystemFont, 11}, look::kMuted, width - 20, TextAlign::Center});
    detail.setPosition(10, heading.height() + 2);
    if (!spins) {
        // A way to try again at once, besides the tries made on their own.
        auto& retry = notice.add<Text>(
            engine.fonts(), kTryAgain,
            TextStyle{FontSpec{kSystemFontBold, 13}, look::kAccentLight, width - 20, TextAlign::Center});
        retry.setPosition(10, detail.y + detail.height() + 2);
        retry.onTap = [this](const TapEvent&) {
            tryAgainNow();
            return true;
        };
    }
    m_waitingNotice = WeakRef<Group>(&notice);
}

void StartupSequence::tryAgainNow()
{
    if (m_finished)
        return;
    if (m_documents != FolderRoom::Writable) {
        checkDocuments();
        if (m_documents != FolderRoom::Writable)
            return;
    }
    showWaitingNotice(Waiting::Fetching);
    if (m_downloading)
        return;
    m_context.engine.timers().cancel(m_retry);
    m_retryMs = kFirstRetryMs;
    startDownload();
}

// Nothing can be fetched into a folder that can't be written; the user is told where it is, and the
// message goes once the folder takes files again.
void StartupSequence::checkDocuments()
{
    m_documents = checkFolderRoom(m_context.folders.documents, kWriteCheckBytes);
    if (m_documents == FolderRoom::Writable) {
        if (m_cannotSaveAlert)
            m_context.alerts.close(m_cannotSaveAlert);
        m_cannotSaveAlert = 0;
        return;
    }
    if (m_cannotSaveAlert)
        return;
    std::string why = m_documents == FolderRoom::Full ? " is full" : " can't be written";
    m_cannotSaveAlert = m_context.alerts.show(*this, "Worldkeys cannot save its data",
                                              "The folder " + m_context.folders.documents.string() + why +
                                                  ", so new seeds, favourites and pictures can't be kept.",
                                              {"Ok"});
}

} // namespace wk
