#pragma once

#include "data/SeedRow.hpp"
#include "data/SeenList.hpp"
#include "service/Downloads.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wk {

struct AppState;

// The seed a seed page shows, as its chosen pageTable entry leads to it.
struct ShownSeed {
    // The most screenshots a page fetches and shows: a count beyond it is not a real seed's.
    static constexpr int kMaxPictures = 10;

    SeedOrigin origin = SeedOrigin::Catalogue;
    std::string platform;
    std::int64_t id = 0;
    // None when the entry leads to no seed: the catalogue no longer holds it, or the entry is not a seed.
    std::optional<SeedRow> row;
    // User uploads only: the date that places their screenshots on the service.
    std::string date;
    // What the page knows of a seed whose row is gone (a favourite keeps its seed text).
    std::string knownTitle;
    bool isCurrentVersion = false;

    std::string seenKey() const { return wk::seenKey(id, origin); }
    // The number of screenshots, within 0 and kMaxPictures.
    int pictures() const;
    // What names the seed's screenshots on the service and in the documents folder; the seed must have its row.
    ScreenshotSource screenshotSource() const;
};

// Works out the seed of pageTable[which] as the list it came from hands it over. A favourite of another platform
// switches AppState.platform to that platform.
ShownSeed chooseShownSeed(AppState& state, const std::filesystem::path& documents);

} // namespace wk
