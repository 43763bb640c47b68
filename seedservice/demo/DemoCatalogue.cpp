/*
 * Fills an empty store with a made-up catalogue: versions and nicknames first, then seeds with
 * their comments, then user uploads with theirs, and the news last. One generator, seeded from the
 * options, is passed through the helpers that draw, so the result depends on the order of the
 * draws as much as on the seed number. Rows and paint jobs gather in vectors that are stored and
 * painted in batches. Comments on uploads wait for the ids the store returns. Pictures are painted
 * on several threads, which are not given the generator.
 */
#include "seedservice/demo/DemoCatalogue.hpp"

#include "data/Categories.hpp"
#include "platform/core/AsciiCase.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "seedservice/store/Store.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace seedservice {
namespace {

struct DemoVersion {
    const char* platform;
    const char* version;
    Latest latest;
};

// Each platform key needs at least one row of either kind of Latest, since versionFor draws from
// one group or the other and cannot draw from an empty one. Order matters too: most uploads take
// the last Latest::Yes row of their platform, "1.9" for PC.
constexpr std::array<DemoVersion, 10> kVersions{{
    {"PC", "1.6", Latest::No},
    {"PC", "1.7", Latest::No},
    {"PC", "1.8", Latest::Yes},
    {"PC", "1.9", Latest::Yes},
    {"iOS", "0.8", Latest::No},
    {"iOS", "0.9", Latest::No},
    {"iOS", "0.10", Latest::Yes},
    {"Xbox", "TU12", Latest::No},
    {"Xbox", "TU13", Latest::No},
    {"Xbox", "TU14", Latest::Yes},
}};

constexpr std::array<const char*, 24> kAdjectives{
    "Frozen",  "Hidden",  "Sunken",    "Endless", "Golden",   "Twin",       "Crimson",  "Silent",
    "Misty",   "Emerald", "Shattered", "Lonely",  "Ancient",  "Whispering", "Burning",  "Hollow",
    "Crystal", "Stormy",  "Lost",      "Secret",  "Towering", "Glowing",    "Drifting", "Sleepy"};

constexpr std::array<const char*, 24> kPlaces{"Harbour", "Peaks",   "Caverns", "Archipelago", "Valley", "Fjord",
                                              "Canyon",  "Oasis",   "Lagoon",  "Ridge",       "Grotto", "Highlands",
                                              "Delta",   "Glacier", "Isle",    "Plateau",     "Chasm",  "Meadows",
                                              "Cliffs",  "Bay",     "Basin",   "Summit",      "Marsh",  "Dunes"};

constexpr std::array<const char*, 10> kTails{
    "", "", "", " of the North", " by the Sea", " at Dawn", " Under Ice", " in the Clouds", " Beyond", " of Secrets"};

constexpr std::array<const char*, 20> kPosters{"Steve Miner", "BlockQueen", "Ann Lee",     "Pixelwright", "Tomas K.",
                                               "DiggerDan",   "Sofia",      "RedstoneRay", "Mika",        "CaveHunter",
                                               "Jo Brandt",   "Noor",       "OakLeaf",     "Farah G.",    "Ben",
                                               "Lumen",       "NetherNed",  "Yuki",        "Carlos",      "SnowFox"};

constexpr std::array<const char*, 16> kNicknames{"Miner42", "Crafter", "BlockFan", "Digger", "Lavaboy", "Skyler",
                                                 "Ruby",    "Quartz",  "Nomad",    "Tinker", "Frosty",  "Pebble",
                                                 "Ember",   "Atlas",   "Moss",     "Cobble"};

constexpr std::array<const char*, 18> kCommentTexts{"Amazing seed, the spawn is perfect!",
                                                    "Found the village right where you said.",
                                                    "Spent three hours in those caves, thanks!",
                                                    "The view from the mountain is incredible.",
                                                    "Does this work on the latest version?",
                                                    "Best island start I have ever had.",
                                                    "Lava everywhere underground, be careful.",
                                                    "My friends loved this one on our server.",
                                                    "Couldn't find the temple, are the coordinates right?",
                                                    "Great for survival, lots of trees and iron.",
                                                    "Wow. Just wow.",
                                                    "The ravine near spawn is huge!",
                                                    "Built my base on the cliff, looks awesome.",
                                                    "Ten diamonds in the first hour :)",
                                                    "Perfect seed for a castle build.",
                                                    "Snow biome right next to a desert, so weird and cool.",
                                                    "Thanks for sharing this!",
                                                    "Started a new world with this, not disappointed."};

struct NewsText {
    const char* header;
    const char* news;
    const char* date;
};

constexpr std::array<NewsText, 5> kNews{{
    {"Welcome to Worldkeys",
     "Browse hundreds of seeds for every platform, rate your favourites and tell us what you find.", "02 Sep 2026"},
    {"User uploads are open",
     "You can now suggest your own seeds with screenshots. We review every upload before it is listed.", "18 Oct 2026"},
    {"Comments and nicknames", "Pick a nickname and join the conversation under every seed.", "07 Nov 2026"},
    {"New seeds for TU14", "Fifty fresh seeds for the newest Xbox update, from floating islands to deep ravines.",
     "21 Nov 2026"},
    {"Winter collection", "Snowy peaks, frozen oceans and ice spikes: our winter selection is out now. Stay warm!",
     "03 Dec 2026"},
}};

// A small deterministic generator: the same numbers for the same seed on every standard library.
class DemoRandom {
public:
    explicit DemoRandom(uint32_t seed)
        : m_engine(seed)
    {}

    // Takes the remainder of the engine's raw number because the standard fixes the output of
    // mt19937, but not that of its distributions. The bound must be above zero; results run from 0
    // to bound - 1.
    int below(int bound) { return static_cast<int>(m_engine() % static_cast<uint32_t>(bound)); }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    int between(int low, int high) { return low + below(high - low + 1); }
    // below(100) gives 0 to 99, so chance(55) holds for the 55 values from 0 to 54.
    bool chance(int percent) { return below(100) < percent; }
    template<class T, std::size_t N>
    const T& pick(const std::array<T, N>& items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937 m_engine;
};

// One picture to paint, holding copies of what it needs, so it does not depend on the seed or
// upload record, which is moved away before the painting starts.
struct PaintJob {
    std::string seedText;
    int number = 0;
    std::filesystem::path file;
};

// Makes either a number, in 55 of 100 cases, or two words run together with a number behind them
// half of the time, e.g. "frostmoon42". The two words may be the same.
std::string seedText(DemoRandom& random)
{
    if (random.chance(55)) {
        std::string digits = random.chance(50) ? "-" : "";
        digits += std::to_string(random.between(1, 9));
        // The first digit is never zero, and 6 to 18 more follow, so a number has 7 to 19 digits
        // besides its sign.
        for (int i = random.between(6, 18); i > 0; --i)
            digits += std::to_string(random.below(10));
        return digits;
    }
    static constexpr std::array<const char*, 16> kWords{"frost", "moon",  "notch", "glacier", "ember",   "tide",
                                                        "stone", "pixel", "sky",   "dragon",  "creeper", "wolf",
                                                        "amber", "lucky", "river", "ocean"};
    std::string word = random.pick(kWords);
    word += random.pick(kWords);
    if (random.chance(50))
        word += std::to_string(random.between(1, 999));
    return word;
}

enum class Tail { No, Maybe };

// With Tail::No nothing is drawn for the tail, so the choice also shifts the draws that come after
// it.
std::string title(DemoRandom& random, Tail tail)
{
    std::string text = random.pick(kAdjectives);
    text += " ";
    text += random.pick(kPlaces);
    if (tail == Tail::Maybe)
        text += random.pick(kTails);
    return text;
}

// Writes one sentence with coordinates for each category, so the text agrees with the categories
// stored beside it; hence these must be drawn first.
std::string directionsFor(DemoRandom& random, const std::vector<std::string_view>& categories)
{
    // Each draw in its own statement: the order of operands of + is not fixed, the catalogue must be.
    auto coordinate = [&] { return std::to_string(random.between(-2000, 2000)); };
    std::string text = "You spawn ";
    text += random.chance(50) ? "on a sandy beach." : "at the edge of a forest.";
    for (std::string_view category : categories) {
        text += random.chance(50) ? " Head to X: " : " Look around X: ";
        text += coordinate();
        text += ", Y: " + std::to_string(random.between(12, 120));
        text += ", Z: " + coordinate();
        text += " for " + wk::asciiLower(category) + ".";
    }
    if (random.chance(40)) {
        text += " A village sits at X: " + coordinate();
        text += ", Z: " + coordinate() + ".";
    }
    return text;
}

std::vector<std::string_view> categoriesFor(DemoRandom& random, std::string_view platform)
{
    auto all = wk::categoriesOf(platform);
    std::vector<std::string_view> chosen;
    // Draws again whenever a category comes up twice, so the list has no duplicates. It ends only
    // if the platform offers at least as many different categories as asked for, which is up to
    // three.
    for (int count = random.between(1, 3); static_cast<int>(chosen.size()) < count;) {
        std::string_view category = all[static_cast<std::size_t>(random.below(static_cast<int>(all.size())))];
        if (std::find(chosen.begin(), chosen.end(), category) == chosen.end())
            chosen.push_back(category);
    }
    return chosen;
}

std::string joined(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::string_view name : names)
        text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

// One roll from 0 to 99 is cut into ranges: 10 in 100 get no picture, 20 get one, 30 two, 25 three
// and 15 four. A roll of 59 gives two, a roll of 60 three.
int pictureCount(DemoRandom& random)
{
    int roll = random.below(100);
    return roll < 10 ? 0 : roll < 30 ? 1 : roll < 60 ? 2 : roll < 85 ? 3 : 4;
}

// Votes and a star sum that fits them: between one and five stars a vote.
std::pair<int, int> ratingFor(DemoRandom& random)
{
    // No votes must go with no stars; this is the one case outside the range of one to five stars
    // a vote.
    if (random.chance(12))
        return {0, 0};
    int votes = random.chance(20) ? random.between(40, 400) : random.between(1, 40);
    int quality = random.between(15, 50);
    // Quality is the average in tenths of a star: 7 votes at 38 make 266 / 10 = 26 stars, about
    // 3.8 a vote. The clamp states the limits, here 7 to 35, and keeps them should the quality
    // range be changed.
    int stars = std::clamp(votes * quality / 10, votes, votes * 5);
    return {votes, stars};
}

// Returns pointers into kVersions, which lives as long as the program, in the order of that table.
std::vector<const DemoVersion*> versionsOf(std::string_view platform, Latest latest)
{
    std::vector<const DemoVersion*> found;
    for (const DemoVersion& version : kVersions) {
        if (version.platform == platform && version.latest == latest)
            found.push_back(&version);
    }
    return found;
}

// Favours current versions: 65 in 100 come from the Latest::Yes group, the others from the older
// ones, evenly within the group.
std::string versionFor(DemoRandom& random, std::string_view platform)
{
    auto pool = versionsOf(platform, random.chance(65) ? Latest::Yes : Latest::No);
    return pool[static_cast<std::size_t>(random.below(static_cast<int>(pool.size())))]->version;
}

// Paints the jobs on several threads and returns when all of them have ended. The jobs are only
// read, so they need no lock; the caller must leave the vector alone until then.
Status paintAll(const std::vector<PaintJob>& jobs)
{
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::optional<std::string> failure;
    auto work = [&] {
        // The shared counter hands each index to one thread only, so no picture is painted twice
        // and a slow one does not hold up the rest.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const PaintJob& job = jobs[i];
            std::error_code error;
            std::filesystem::create_directories(job.file.parent_path(), error);
            auto written = writeJpeg(paintWorldMap(job.seedText, job.number), job.file);
            if (!written) {
                // Several threads may fail; the last one to get here leaves its message. The
                // failing thread stops, while the others go on with the remaining jobs.
                std::lock_guard lock(failureMutex);
                failure = written.error();
                return;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; the lower limit still gives
    // one worker.
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (auto& worker : workers)
        worker.join();
    // Read without the lock, as the joins above guarantee that no worker is still writing to it.
    if (failure)
        return Failure{*failure};
    return Status::success();
}

// Counts from 1, so index 0 is "demo-device-1". Nicknames, comments and uploads all get their
// device from here, which ties them to the same devices.
std::string demoUdid(std::size_t index) { return "demo-device-" + std::to_string(index + 1); }

} // namespace

Status generateDemo(Store& store, const std::filesystem::path& dataDir, DemoOptions options)
{
    auto existing = store.versions();
    if (!existing)
        return Failure{existing.error()};
    // Catalogue ids are counted from 1 for each platform below, so they are meant for an empty
    // store. Versions are added first of all, which makes them the sign of an earlier run, even of
    // one that failed midway.
    if (!existing.value().empty())
        return Failure{"the store already holds a catalogue"};
    for (const DemoVersion& version : kVersions) {
        if (auto added = store.addVersion({version.platform, version.version, version.latest}); !added)
            return added;
    }
    // Claims nickname i for device i, the same pairing addComments uses, so a comment's nickname
    // is one its device holds.
    for (std::size_t i = 0; i < kNicknames.size(); ++i) {
        if (auto claimed = store.claimNickname(demoUdid(i), kNicknames[i]); !claimed)
            return Failure{claimed.error()};
    }

    DemoRandom random(options.randomSeed);
    // Rows are made and stored a batch at a time, so a large catalogue never sits in memory whole.
    constexpr std::size_t kBatch = 2000;
    std::vector<SeedRecord> seeds;
    std::vector<CommentRecord> comments;
    std::vector<PaintJob> jobs;
    // Stores and paints what has gathered once it reaches the given number of rows and jobs
    // together; flush(0) takes whatever is there. Seeds go in before the comments on them. The
    // vectors are emptied only after all three steps succeed, and a failure ends the whole run.
    auto flush = [&](std::size_t atLeast) -> Status {
        if (seeds.size() + comments.size() + jobs.size() < atLeast)
            return Status::success();
        if (!seeds.empty()) {
            if (auto inserted = store.insertSeeds(seeds, UnknownVersions::Refuse); !inserted)
                return Failure{inserted.error()};
        }
        if (!comments.empty()) {
            if (auto inserted = store.insertComments(comments); !inserted)
                return inserted;
        }
        if (auto painted = paintAll(jobs); !painted)
            return painted;
        seeds.clear();
        comments.clear();
        jobs.clear();
        return Status::success();
    };
    // Draws comments for one seed: 4 in 100 get a long list of 46 to 110, a good third of the
    // others get none, and the rest get 1 to 9. They are only appended to the batch here, so the
    // caller can still change their keys.
    auto addComments = [&](const std::string& platform, SeedKey key, const std::string& seed,
                           const std::string& version) {
        int count = random.chance(4) ? random.between(46, 110) : random.chance(35) ? 0 : random.between(1, 9);
        for (int c = 0; c < count; ++c) {
            std::size_t who = static_cast<std::size_t>(random.below(static_cast<int>(kNicknames.size())));
            comments.push_back(
                {platform, key, demoUdid(who), kNicknames[who], random.pick(kCommentTexts), seed, version});
        }
    };

    for (std::string_view platform : wk::kPlatformKeys) {
        std::string platformText(platform);
        for (int id = 1; id <= options.seedsPerPlatform; ++id) {
            // The draws below run in a fixed order from the one generator. Adding, removing or
            // moving one changes everything drawn after it, and with it the catalogue a given
            // random seed yields.
            SeedRecord seed;
            seed.platform = platformText;
            seed.id = id;
            seed.seed = seedText(random);
            auto categories = categoriesFor(random, platform);
            seed.header = title(random, Tail::Maybe);
            seed.user = random.pick(kPosters);
            seed.directions = directionsFor(random, categories);
            // The stem ends in an underscore for the picture number: PC seed 12 has "pc_12_", and
            // its first picture is "pc_12_1.jpg" in seeds/PC/1.8 when its version is 1.8.
            seed.filename = wk::asciiLower(platform) + "_" + std::to_string(id) + "_";
            seed.pictures = pictureCount(random);
            std::tie(seed.votes, seed.stars) = ratingFor(random);
            seed.version = versionFor(random, platform);
            seed.categories = joined(categories);
            // Tied to the votes so the numbers look plausible: 10 votes allow 0 to 6 favourites,
            // and no votes mean none.
            seed.favourited = seed.votes == 0 ? 0 : random.between(0, seed.votes / 2 + 1);
            // Has to come before the seed is moved into the batch, as it copies the seed text and
            // version.
            addComments(platformText, {SeedKey::Kind::Catalogue, id}, seed.seed, seed.version);
            // Nothing is drawn here, so the rows come out the same whether or not pictures are
            // painted.
            for (int n = 1; options.paintScreenshots && n <= seed.pictures; ++n) {
                jobs.push_back(
                    {seed.seed, n,
                     dataDir / "seeds" / platformText / seed.version / (seed.filename + std::to_string(n) + ".jpg")});
            }
            seeds.push_back(std::move(seed));
            if (auto flushed = flush(kBatch); !flushed)
                return flushed;
        }
    }
    // Stores the last, partly filled batch before the uploads begin.
    if (auto flushed = flush(0); !flushed)
        return flushed;

    for (std::string_view platform : wk::kPlatformKeys) {
        std::string platformText(platform);
        std::vector<StoredUpload> uploads;
        // The comments drawn for each upload of the batch, keyed once the upload has its id.
        std::vector<std::pair<std::size_t, std::size_t>> commentsOf;
        for (int u = 0; u < options.uploadsPerPlatform; ++u) {
            StoredUpload upload;
            upload.platform = platformText;
            upload.seed = seedText(random);
            auto categories = categoriesFor(random, platform);
            upload.user = random.pick(kPosters);
            upload.directions = directionsFor(random, categories);
            upload.header = title(random, Tail::No);
            // Two uploads in three are for the newest listed version; every third one, u = 2, 5, 8
            // and so on, draws its version instead.
            upload.version =
                u % 3 == 2 ? versionFor(random, platform) : versionsOf(platform, Latest::Yes).back()->version;
            // Gives days 03 to 06, 17 and 18, for six uploads in November and then six in
            // December. With u = 4 the digits are "1" and 4 + 3, so 2026-11-17; u = 11 gives
            // 2026-12-18.
            upload.date =
                "2026-" + std::string(u % 12 < 6 ? "11-" : "12-") + (u % 6 < 4 ? "0" : "1") + std::to_string(u % 6 + 3);
            // Every fourth upload, u = 3, 7, 11 and so on, still waits for a moderator; it gets a
            // rating but no comments.
            upload.status = u % 4 == 3 ? Moderation::Pending : Moderation::Approved;
            std::tie(upload.votes, upload.stars) = ratingFor(random);
            upload.udid = demoUdid(static_cast<std::size_t>(u % 12));
            upload.pictures = random.between(1, 3);
            // Remembers where this upload's comments start. A pending upload gets an empty range,
            // so commentsOf keeps one entry per upload and the two lists stay in step.
            std::size_t firstComment = comments.size();
            // The id 0 only holds the place until the store has given the upload its own.
            if (upload.status == Moderation::Approved)
                addComments(platformText, {SeedKey::Kind::Upload, 0}, upload.seed, upload.version);
            commentsOf.emplace_back(firstComment, comments.size());
            uploads.push_back(std::move(upload));
            // Goes on gathering until the batch is full or this is the last upload, so no
            // remainder is left after the loop.
            if (uploads.size() < kBatch && u + 1 < options.uploadsPerPlatform)
                continue;
            // The file stem is worked out inside the callback, on the record being stored, and the
            // paint jobs are built from that same stem, so the files match what the record names.
            auto stored = store.insertUploads(std::move(uploads), [&](StoredUpload& record) {
                record.filename = uploadFileStem(record);
                for (int n = 1; options.paintScreenshots && n <= record.pictures; ++n) {
                    jobs.push_back({record.seed, n,
                                    pictureFolderOf(dataDir, record) / (record.filename + std::to_string(n) + ".jpg")});
                }
            });
            if (!stored)
                return Failure{stored.error()};
            // The vector was moved from, which leaves its content unspecified; clearing it makes
            // it a known empty one for the next batch.
            uploads.clear();
            for (std::size_t i = 0; i < commentsOf.size(); ++i) {
                // Relies on the stored uploads coming back in the order they were handed over:
                // entry i gives its id to the comments in range i.
                for (std::size_t c = commentsOf[i].first; c < commentsOf[i].second; ++c)
                    comments[c].key.id = stored.value()[i].id;
            }
            // The ranges are positions in comments, which the flush below empties, so they must
            // not outlive this batch. The flush itself has to wait until the keys are filled in.
            commentsOf.clear();
            if (auto flushed = flush(0); !flushed)
                return flushed;
        }
    }
    for (const NewsText& item : kNews) {
        if (auto added = store.addNews({0, item.header, item.news, item.date}); !added)
            return Failure{added.error()};
    }
    return Status::success();
}

} // namespace seedservice
