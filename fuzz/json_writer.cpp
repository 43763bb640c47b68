#include "seedservice/core/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Comments, titles and names reach the answers as sent by users: whatever the bytes, they are written
// exactly as the tree writer before did, and read back as one string.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string written;
    seedservice::appendJsonString(written, text);
    nlohmann::json tree = text;
    if (written != tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        std::abort();
    if (!nlohmann::json::parse(written).is_string())
        std::abort();
    return 0;
}
