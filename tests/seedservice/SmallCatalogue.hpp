#pragma once

#include "seedservice/store/Store.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

// PC versions 1.7 (old), 1.8 and 1.9 (current), iOS 0.10, two PC seeds (ids 1 and 2, seed 2 with 4 votes
// and 14 stars) and one iOS seed (id 1). Call under ASSERT_NO_FATAL_FAILURE.
inline void addSmallCatalogue(seedservice::Store& store)
{
    using seedservice::Latest;
    for (auto [platform, version, latest] : {std::tuple{"PC", "1.7", Latest::No},
                                             {"PC", "1.8", Latest::Yes},
                                             {"PC", "1.9", Latest::Yes},
                                             {"iOS", "0.10", Latest::Yes}})
        ASSERT_TRUE(store.addVersion({platform, version, latest}).ok());
    std::vector<seedservice::SeedRecord> seeds{
        {"PC", 1, "Glacier", "Ice spikes", "Ann", "Spikes at 10, 64, -20", "glacier", 2, 0, 0, "1.8", "Ice, Snow", 0},
        {"PC", 2, "Harbour", "An island port", "Bo", "Village at 0, 70, 0", "harbour", 1, 4, 14, "1.7", "Islands", 3},
        {"iOS", 1, "Pocket", "Small caves", "Cy", "Caves at 5, 30, 5", "pocket", 0, 0, 0, "0.10", "Caves", 0}};
    ASSERT_TRUE(store.insertSeeds(seeds, seedservice::UnknownVersions::Refuse).ok());
}
