// A catalogue of 100,000 seeds per platform gains 200: what the next start costs on the wire with a delta
// beside the whole gzip copy, how long the service takes to build the delta, and how long the app takes
// from the answer to a catalogue it can list (apply, check by the range digests it kept, open and count),
// beside the same checked by reading every row.
// usage: catalogue_delta_bench [SEEDS_PER_PLATFORM] [NEW_SEEDS]

#include "bench/catalogue/DemoStore.hpp"
#include "bench/support/Timing.hpp"
#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "data/Changesets.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/core/TextFile.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/store/Store.hpp"
#include "service/Downloads.hpp"
#include "state/AppFolders.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using wk::bench::elapsedMs;

int main(int argc, char** argv)
{
    int seedsPerPlatform = argc > 1 ? std::atoi(argv[1]) : 100'000;
    int newSeeds = argc > 2 ? std::atoi(argv[2]) : 200;
    auto folder = wk::TemporaryFolder::create();
    if (!folder)
        return 1;
    fs::path data = folder.value().path();
    auto made = wk::bench::demoCatalogueStore(data, seedsPerPlatform);
    if (!made)
        return 1;
    seedservice::Store& store = *made;
    seedservice::Router router(store, data);
    auto ask = [&](const std::string& tag, bool delta) {
        seedservice::Request request{"GET", "/db.sqlite", "a=1", ""};
        request.acceptEncoding = "gzip";
        request.ifNoneMatch = tag.empty() ? "" : "\"" + tag + "\"";
        request.acceptIm = delta ? "catalogue-delta" : "";
        return router.handle(request);
    };
    auto first = ask("", false);
    std::string heldTag = first.headers.front().second.substr(1, 64);
    fs::path held = data / "held.sqlite";
    fs::copy_file(data / "db.sqlite", held);

    std::vector<seedservice::SeedRecord> added;
    auto versions = store.versions().value();
    std::string version = versions.front().version;
    for (const auto& v : versions)
        if (v.platform == "PC" && v.latest == seedservice::Latest::Yes)
            version = v.version;
    for (int i = 1; i <= newSeeds; ++i)
        added.push_back({"PC", 0, "benchseed" + std::to_string(i), "Bench seed " + std::to_string(i), "Eve",
                         "Go north at X: 100, Y: 64, Z: -20 for caves.", "benchseed" + std::to_string(i), 0, 0, 0,
                         version, "Caves", 0});
    if (!store.insertSeeds(added, seedservice::UnknownVersions::Refuse)) {
        std::fprintf(stderr, "the new seeds were not stored\n");
        return 1;
    }
    fs::copy_file(data / "db.sqlite", data / "previous.sqlite");

    auto exportStart = std::chrono::steady_clock::now();
    if (!seedservice::exportCatalogue(store, data).ok()) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    double exportMs = elapsedMs(exportStart);
    auto diffStart = std::chrono::steady_clock::now();
    auto changeset = wk::catalogueChangeset(data / "previous.sqlite", data / "db.sqlite");
    std::string encoded = wk::encodeCatalogueDelta({heldTag, heldTag, heldTag, changeset ? changeset.value() : ""});
    double diffMs = elapsedMs(diffStart);

    auto whole = ask(heldTag, false);
    auto delta = ask(heldTag, true);
    if (delta.status != 226) {
        std::fprintf(stderr, "no delta answer (%d)\n", delta.status);
        return 1;
    }
    // What the app keeps after the whole download: the range digests of the catalogue it holds.
    auto keepStart = std::chrono::steady_clock::now();
    std::string keptDigests;
    {
        SQLite::Database db(held.string(), SQLite::OPEN_READONLY);
        keptDigests = wk::CatalogueDigests::of(db.getHandle()).value().encode();
    }
    wk::replaceTextFile(data / "held.digests", keptDigests);
    double keepMs = elapsedMs(keepStart);

    // The app from the delta answer on: the kept digests read back, the delta applied and checked by the
    // ranges it touches, the result's digests kept, the file renamed, opened and counted.
    fs::path result = data / "result.sqlite";
    auto timeApply = [&](bool withKeptDigests) {
        auto start = std::chrono::steady_clock::now();
        auto decoded = wk::decodeCatalogueDelta(delta.body, wk::kMaxDatabaseBytes);
        std::optional<wk::CatalogueDigests> digests;
        if (withKeptDigests)
            digests = wk::CatalogueDigests::decode(wk::readTextFile(data / "held.digests").value_or(""));
        if (!decoded || (withKeptDigests && !digests))
            return -1.0;
        auto applied = wk::applyCatalogueDelta(held, decoded.value(), result, std::move(digests));
        if (!applied)
            return -1.0;
        wk::replaceTextFile(data / "result.digests", applied.value().encode());
        auto database = wk::SeedDatabase::open(result);
        if (!database || database.value().countRows("PC") != seedsPerPlatform + newSeeds)
            return -1.0;
        return elapsedMs(start);
    };
    // Every row read: what each delta cost before range digests were kept.
    double everyRowMs = timeApply(false);
    double applyMs = timeApply(true);
    bool applied = everyRowMs >= 0 && applyMs >= 0;
    fs::rename(result, held);
    auto database = wk::SeedDatabase::open(held);
    auto rows = database ? database.value().countRows("PC") : 0;

    // Where the time goes: the copy of the file, and the digest of every row.
    auto copyStart = std::chrono::steady_clock::now();
    fs::copy_file(held, data / "copy.sqlite");
    double copyMs = elapsedMs(copyStart);
    auto digestStart = std::chrono::steady_clock::now();
    {
        SQLite::Database db((data / "copy.sqlite").string(), SQLite::OPEN_READONLY);
        if (!wk::catalogueDigest(db.getHandle()))
            std::fprintf(stderr, "the digest failed\n");
    }
    double digestMs = elapsedMs(digestStart);

    std::printf("catalogue: %d seeds per platform, %d new PC seeds\n", seedsPerPlatform, newSeeds);
    std::printf("next start, whole gzip copy: %zu bytes\n", whole.body.size());
    std::printf("next start, delta:           %zu bytes (%.3f %% of the gzip copy)\n", delta.body.size(),
                100.0 * static_cast<double>(delta.body.size()) / static_cast<double>(whole.body.size()));
    std::printf("app, delta answer to a catalogue it lists (apply, check, keep digests, open, count): %.1f ms%s\n",
                applyMs, applied ? "" : " (APPLY FAILED)");
    std::printf("  the same checked by every row instead of the ranges it touches: %.1f ms\n", everyRowMs);
    std::printf("  copying the file: %.1f ms, the digest of every row: %.1f ms (%.1f MB)\n", copyMs, digestMs,
                static_cast<double>(fs::file_size(held)) / 1e6);
    std::printf("app, range digests kept after a whole download: %.1f ms (%zu bytes)\n", keepMs, keptDigests.size());
    std::printf("  PC rows after: %lld\n", static_cast<long long>(rows));
    std::printf("service, changeset between the two snapshots, deflated: %.1f ms\n", diffMs);
    std::printf("service, whole export (copy, tag, deltas, gzip copy): %.1f ms\n", exportMs);
    return applied ? 0 : 1;
}
