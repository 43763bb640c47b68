#pragma once

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/store/Store.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace wk::bench {

// A store in data holding a demo catalogue of that many seeds per platform, without uploads or painted
// screenshots, exported to data/db.sqlite; none when it could not be made.
inline std::optional<seedservice::Store> demoCatalogueStore(const std::filesystem::path& data, int seedsPerPlatform)
{
    auto opened = seedservice::Store::open(data / "store.sqlite");
    if (!opened)
        return std::nullopt;
    seedservice::Store store = std::move(opened).value();
    seedservice::DemoOptions demo;
    demo.seedsPerPlatform = seedsPerPlatform;
    demo.uploadsPerPlatform = 0;
    demo.paintScreenshots = false;
    if (!seedservice::generateDemo(store, data, demo) || !seedservice::exportCatalogue(store, data)) {
        std::fprintf(stderr, "cannot build the catalogue\n");
        return std::nullopt;
    }
    return store;
}

} // namespace wk::bench
