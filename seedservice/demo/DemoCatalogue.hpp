#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstdint>
#include <filesystem>

namespace seedservice {

class Store;

struct DemoOptions {
    // The size the end-to-end runs and the tour are written against, so ./run shows the same catalogue.
    int seedsPerPlatform = 120;
    uint32_t randomSeed = 1;
    bool paintScreenshots = true;
    int uploadsPerPlatform = 12;
};

// Fills an empty store with an invented, living catalogue: versions of the three platforms, seeds with
// titles, descriptions, ratings and favourites, comments (some seeds with several pages of them),
// nicknames, news and user uploads. The same options always give the same catalogue. With
// paintScreenshots every picture a row names is painted into <dataDir>/seeds.
Status generateDemo(Store& store, const std::filesystem::path& dataDir, DemoOptions options);

} // namespace seedservice
