/*
 * Checks the kept order of uploads against models that are simple enough to trust by reading. The
 * first test drives an UploadList and a std::set of the same places through one random series of
 * removals and inserts, then compares their pages. The fixture further down turns a store's lists
 * into JSON pages, and its test compares the long-lived store, after each write, with a second
 * store just opened on the same file. Both random generators start from fixed numbers, so a
 * failing step fails again on the next run.
 */
#include "seedservice/store/UploadList.hpp"
#include "ServiceFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using seedservice::UploadList;
using seedservice::UploadPlace;

TEST(UploadListTest, PlacesMovedAroundAListOfManyBlocksKeepItsOrderAndPages)
{
    std::mt19937 random(7);
    std::vector<UploadPlace> start;
    // Twelve possible first values over 6000 places leave about 500 places to a value, so ties are
    // common and the second field has to settle them. Its sign alternates with the id, so ties
    // hold values of both signs.
    for (int64_t id = 1; id <= 6000; ++id)
        start.push_back({static_cast<int64_t>(random() % 12), id % 2 ? id : -id});
    UploadList list(start);
    std::set<UploadPlace> expected(start.begin(), start.end());
    for (int step = 0; step < 8000; ++step) {
        // Mostly moves, like ratings; now and then one is taken out by id alone or a new one comes in.
        auto taken = std::next(expected.begin(), static_cast<std::ptrdiff_t>(random() % expected.size()));
        // Copied out before the erase below, which ends the life of the element taken points to.
        // The order field stays the same, so this is the same upload at another place, as after a
        // rating.
        UploadPlace moved{static_cast<int64_t>(random() % 12), taken->order};
        if (step % 5 == 0)
            ASSERT_TRUE(list.removeId(taken->id()));
        else
            ASSERT_TRUE(list.remove(*taken));
        expected.erase(taken);
        // First values run from 0 to 11, so a place with 99 cannot be in the list.
        ASSERT_FALSE(list.remove({99, 1'000'000})) << "an absent place is not found";
        // Every seventh step leaves the upload out for good. Over 8000 steps that takes out 1143
        // places, while the fresh ones below add 2667, so the list ends with 6000 - 1143 + 2667 =
        // 7524.
        if (step % 7 != 0) {
            list.insert(moved);
            expected.insert(moved);
        }
        if (step % 3 == 0) {
            // The second value starts above the 6000 first ids and grows with the step, so a fresh
            // place never equals one already there.
            UploadPlace fresh{static_cast<int64_t>(random() % 12), 10'000 + step};
            list.insert(fresh);
            expected.insert(fresh);
        }
    }
    ASSERT_EQ(list.size(), static_cast<int64_t>(expected.size()));
    std::vector<int64_t> ids;
    for (const UploadPlace& place : expected)
        ids.push_back(place.id());
    // The last two starts try the end of the list: three before it the page holds 3 ids instead of
    // 25, and at the end it is empty. The std::min below cuts the expected page in the same way.
    for (int64_t from : {int64_t{0}, int64_t{1}, int64_t{2047}, int64_t{3000}, list.size() - 3, list.size()}) {
        auto end = std::min<std::size_t>(ids.size(), static_cast<std::size_t>(from) + 25);
        std::vector<int64_t> page(ids.begin() + from, ids.begin() + static_cast<std::ptrdiff_t>(end));
        EXPECT_EQ(list.slice(from, 25), page) << "from " << from;
    }
    EXPECT_EQ(list.slice(0, list.size()), ids);
}

namespace {

using seedservice::Moderation;
using seedservice::SeedKey;
using seedservice::StoredUpload;
using seedservice::UploadFilter;
using seedservice::UploadOrder;

// The number alone decides the record: 7 gives a PC 1.8 river walk, 15 an iOS cave dive. Multiples
// of 3 mention caves, which the tag filter and the search below look for.
StoredUpload uploadOf(int n, Moderation status)
{
    StoredUpload record;
    record.platform = n % 5 == 0 ? "iOS" : "PC";
    record.version = n % 5 == 0 ? "0.10" : (n % 2 ? "1.8" : "1.9");
    record.seed = "seed" + std::to_string(n);
    record.header = n % 3 ? "River walk" : "Cave dive";
    record.directions = n % 3 ? "Follow the river" : "Deep CAVES below";
    record.user = "u" + std::to_string(n);
    record.date = "2026-12-03";
    record.status = status;
    return record;
}

} // namespace

class KeptUploadListsTest : public ServiceFixture {
protected:
    // Every list the kept store answers, page by page, as the app receives it: a kept record must have its
    // latest votes.
    std::vector<std::string> pagesOf(seedservice::Store& from)
    {
        std::vector<std::string> pages;
        const UploadFilter filters[] = {
            {{}, {"1.8"}, UploadOrder::Newest},
            {{}, {"1.8", "1.9"}, UploadOrder::Rating},
            {{"caves"}, {"1.8", "1.9"}, UploadOrder::Rating},
        };
        auto add = [&](const seedservice::Result<seedservice::UploadPage>& page) {
            EXPECT_TRUE(page.ok());
            pages.push_back(pageJson(page.value()));
        };
        // Starts 0 and 7 with ten to a page overlap, so a record that moved shows in both. With
        // the search this makes seven pages for a store.
        for (const UploadFilter& filter : filters) {
            for (int start : {0, 7})
                add(from.approvedUploads("PC", filter, start, 10));
        }
        add(from.searchUploads("PC", wk::parseSearch("cave"), 0, 30));
        return pages;
    }
};

TEST_F(KeptUploadListsTest, ListsKeptAcrossRatingsVerdictsAndNewUploadsMatchListsMadeFromTheFile)
{
    std::vector<StoredUpload> uploads;
    for (int n = 1; n <= 40; ++n)
        uploads.push_back(uploadOf(n, n % 4 ? Moderation::Approved : Moderation::Pending));
    ASSERT_TRUE(store().insertUploads(uploads, [](StoredUpload&) {}).ok());
    // The result is dropped on purpose: the call has the store answer its lists before the writes
    // begin, so that a list it keeps could go stale.
    pagesOf(store());

    std::mt19937 random(11);
    // The id the next insert gets, as ids count up from 1; those from 1 to next - 1 exist and can
    // be picked.
    int next = 41;
    for (int step = 0; step < 120; ++step) {
        auto id = static_cast<int64_t>(1 + random() % static_cast<unsigned>(next - 1));
        std::string did;
        // Four of the six outcomes are ratings, one a new upload and one a verdict.
        switch (random() % 6) {
        case 0: {
            ASSERT_TRUE(store().insertUploads({uploadOf(next++, Moderation::Approved)}, [](StoredUpload&) {}).ok());
            did = "new upload";
            break;
        }
        case 1: {
            auto verdict = random() % 2 ? seedservice::Verdict::Approve : seedservice::Verdict::Reject;
            ASSERT_TRUE(store().moderate(id, verdict, nullptr).ok());
            did = "verdict on " + std::to_string(id);
            break;
        }
        default: {
            // New devices and old ones again, so votes are both counted and changed.
            std::string device = "dev" + std::to_string(random() % 30);
            // Every fifth upload is an iOS one, so the platform for the vote is read from the
            // record.
            auto platform = store().upload(id).value()->platform;
            ASSERT_TRUE(
                store()
                    .rate(device, platform, SeedKey{SeedKey::Kind::Upload, id}, static_cast<int>(1 + random() % 5))
                    .ok());
            did = "rating of " + std::to_string(id);
        }
        }
        // Opened anew in each step, so its pages come from the file and not from lists made before
        // the write.
        auto fresh = seedservice::Store::open(dir() / "store.sqlite");
        ASSERT_TRUE(fresh.ok());
        ASSERT_EQ(pagesOf(store()), pagesOf(fresh.value())) << "step " << step << ": " << did;
    }
}
