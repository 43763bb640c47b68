#pragma once

#include <cstdint>
#include <string>

namespace wk {

// A seed that a user suggested, as the service's user-uploads answer gives it.
struct UploadRecord {
    std::int64_t id = 0;
    std::string seed;
    std::string user;
    std::string directions;
    std::string filename;
    std::string header;
    int pictures = 0;
    std::int64_t votes = 0;
    std::int64_t stars = 0;
    std::string version;
    std::string date;
};

} // namespace wk
