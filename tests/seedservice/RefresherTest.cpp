// When the catalogue is exported again, and that an export under way never holds up a write.

#include "ServiceFixture.hpp"

#include "seedservice/http/CatalogueRefresher.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Counts the exports a refresher asks for; each may be made to wait until the test lets it go.
class CountingExporter {
public:
    // The callable keeps a pointer to this counter, so the counter has to outlive the refresher
    // that calls it; the tests declare it first, so it is destroyed last.
    seedservice::CatalogueExporter exporter()
    {
        return [this] {
            std::unique_lock lock(m_mutex);
            ++m_count;
            // gettid() names the calling thread, so on Linux this reads the nice value of the
            // thread running the export, not that of the test.
            m_priority = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            m_changed.notify_all();
            // The count is raised before this wait, so waitFor() sees exports that have begun
            // rather than finished. Waiting releases the mutex, which lets count() and hold() go
            // on while an export is held.
            m_changed.wait(lock, [this] { return !m_holding; });
            return seedservice::Status::success();
        };
    }

    // Whether at least n exports began within the time given.
    bool waitFor(int n, std::chrono::milliseconds within = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, within, [&] { return m_count >= n; });
    }

    int count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    int priority()
    {
        std::lock_guard lock(m_mutex);
        return m_priority;
    }

    void hold(bool holding)
    {
        std::lock_guard lock(m_mutex);
        m_holding = holding;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    int m_priority = 0;
    bool m_holding = false;
};

class RefresherTest : public ServiceFixture {
protected:
    std::string vote(const std::string& udid)
    {
        return get("rate=4&which=1&udid=" + udid + "&platform=PC&version=1.8&prevScene=featured").body;
    }
};

TEST_F(RefresherTest, AWriteIsAnsweredWhileAnExportIsUnderWayAtTheLowestPriority)
{
    CountingExporter exports;
    // Set before the refresher exists, because it exports once at start and that first export has
    // to be caught.
    exports.hold(true);
    seedservice::CatalogueRefresher refresher(store(), exports.exporter(), {10ms, 10ms});
    ASSERT_TRUE(exports.waitFor(1));

    // The export is held; a vote and a new seed go through all the same.
    auto written = std::async(std::launch::async, [&] {
        // The seed is stored before the vote is sent, so the joined text shows both results.
        bool stored = store()
                          .insertSeeds({{"PC", 0, "Dune", "Desert", "Di", "Sand at 1, 2, 3", "dune", 0, 0, 0, "1.9",
                                         "Deserts", 0}},
                                       seedservice::UnknownVersions::Refuse)
                          .ok();
        return vote("dev1") + (stored ? " and stored" : "");
    });
    // An EXPECT and not an ASSERT: returning here would destroy the future, whose destructor waits
    // for the write, with the export still held.
    EXPECT_EQ(written.wait_for(30s), std::future_status::ready) << "the write waited for the export";
    exports.hold(false);
    EXPECT_EQ(written.get(), "Vote counted and stored");
    // On Linux 19 is the highest nice value, which gives the thread the least claim on the
    // processor.
    EXPECT_EQ(exports.priority(), 19);
    EXPECT_TRUE(exports.waitFor(2)) << "the changes are exported once the export before them is done";
}

TEST_F(RefresherTest, CountsWaitForTheIntervalAndNewSeedsDoNot)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds interval;
        std::function<void()> change;
        bool exportedSoon;
    };
    // The two vote cases use different devices because all cases share one store: a second vote
    // from the same device would answer "Vote changed".
    const Case cases[] = {
        {"a vote within the interval", 1h, [this] { EXPECT_EQ(vote("dev2"), "Vote counted"); }, false},
        {"a vote past the interval", 0ms, [this] { EXPECT_EQ(vote("dev3"), "Vote counted"); }, true},
        {"a new seed", 1h,
         [this] {
             EXPECT_TRUE(store()
                             .insertSeeds({{"PC", 0, "Mesa", "Red hills", "Ed", "Hills at 4, 5, 6", "mesa", 0, 0, 0,
                                            "1.9", "Mesa", 0}},
                                          seedservice::UnknownVersions::Refuse)
                             .ok());
         },
         true},
        {"a new version", 1h,
         [this] {
             EXPECT_TRUE(store().addVersion({"iOS", "0.11", seedservice::Latest::Yes}).ok());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingExporter exports;
        seedservice::CatalogueRefresher refresher(store(), exports.exporter(), {10ms, c.interval});
        // Waiting for the first export keeps it from covering the change, which must cause an
        // export of its own or none.
        ASSERT_TRUE(exports.waitFor(1)) << "the export at start";
        c.change();
        // Many ticks: enough for an export that is due, never one that is not.
        bool exported = exports.waitFor(2, c.exportedSoon ? 10s : 300ms);
        EXPECT_EQ(exported, c.exportedSoon);
        // Read after the wait: following a due export this is 2 and a third must not begin;
        // following a vote held back by the interval it is 1 and a second must still not come.
        int made = exports.count();
        EXPECT_FALSE(exports.waitFor(made + 1, 100ms)) << "nothing changed since the last export";
    }
}

} // namespace
