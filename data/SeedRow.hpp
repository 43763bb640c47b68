#pragma once

#include <cstdint>
#include <string>

namespace wk {

// One row of a platform table of the seed database.
struct SeedRow {
    std::int64_t id = 0;
    std::string seed;
    std::string header;
    std::string user;
    std::string directions;
    std::string filename;
    int pictures = 0;
    std::int64_t votes = 0;
    std::int64_t stars = 0;
    std::string version;
    std::string categories;
    std::int64_t favourited = 0;
};

} // namespace wk
