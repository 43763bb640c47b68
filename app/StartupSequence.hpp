#pragma once

#include "platform/core/FolderCheck.hpp"
#include "platform/core/Lifetime.hpp"
#include "platform/core/Timers.hpp"
#include "platform/native/Alerts.hpp"
#include "service/Downloads.hpp"
#include "service/SeedLinks.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace wk {

class Group;
struct AppContext;

// What follows the launch steps: push registration, the connectivity probe, a fresh seed database, the
// device's status, the local files, the row counts and versions, and then the first screen. A fallback
// after ten ticks of a one-second timer opens the app with the database the device already holds.
class StartupSequence : public Owner {
public:
    static constexpr int kFallbackTick = 10;
    static constexpr double kTickMs = 1000;
    // The probe holds the event thread, so it may not wait long.
    static constexpr int kProbeTimeoutMs = 3000;
    // A failed database download is tried again after a pause that starts short and doubles up to a
    // ceiling, so a service that fails at once is not asked hundreds of times a second.
    static constexpr double kFirstRetryMs = 250;
    static constexpr double kLongestRetryMs = 3000;
    // About a catalogue download and a few screenshots: the room start-up checks the documents folder has.
    static constexpr std::size_t kWriteCheckBytes = 1024 * 1024;
    static constexpr const char* kUnreachable = "The seed service can't be reached";
    static constexpr const char* kRetriesOnItsOwn = "Worldkeys keeps trying on its own.";
    static constexpr const char* kTryAgain = "Tap to try again";

    explicit StartupSequence(AppContext& context);
    ~StartupSequence() override;

    void start();
    bool isFinished() const { return m_finished; }
    // Once the first screen is up, goes on to this seed's page; back from it leads to its platform's list.
    void openAfterwards(SeedLink link) { m_open = std::move(link); }
    // Called once, when the frame that first shows a screen in place of the splash has been presented.
    void whenFirstScreenShown(std::function<void()> shown) { m_firstScreenShown = std::move(shown); }

private:
    void installPushListener();
    void createInterfacePictures();
    void tick();
    void probeConnectivity();
    void startDownload();
    void downloaded(DownloadOutcome outcome);
    void checkStatus();
    void retryLater();
    void finishStartup();
    void removeSplash();
    // What the splash says while a first run waits for a database.
    enum class Waiting { Fetching, Unreachable, CannotSave };
    void waitForDatabase(Waiting why);
    void showWaitingNotice(Waiting why);
    void tryAgainNow();
    void checkDocuments();
    void openLink();

    AppContext& m_context;
    TimerId m_timer = 0;
    int m_ticks = 0;
    bool m_finished = false;
    bool m_downloading = false;
    bool m_lastDownloadFailed = false;
    TimerId m_retry = 0;
    double m_retryMs = kFirstRetryMs;
    FolderRoom m_documents = FolderRoom::Writable;
    AlertId m_cannotSaveAlert = 0;
    // Shown when the probe fails; taken away once a download shows the service can be reached.
    AlertId m_offlineAlert = 0;
    // A first run without a database: the splash stays with a notice while downloads are retried.
    bool m_waitingForDatabase = false;
    std::optional<Waiting> m_shownNotice;
    WeakRef<Group> m_waitingNotice;
    std::optional<SeedLink> m_open;
    std::function<void()> m_firstScreenShown;
};

// Starts the sequence; the caller keeps it for the life of the app.
std::unique_ptr<StartupSequence> runStartup(AppContext& context, std::optional<SeedLink> open = std::nullopt);

} // namespace wk
