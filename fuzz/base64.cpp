#include "platform/net/Base64.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// Base64 texts come in upload bodies: any text decodes or is refused, and every byte string goes round.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (auto bytes = wk::base64Decode(input)) {
        const std::string again = wk::base64Encode(*bytes);
        if (again.size() != input.size() || wk::base64Decode(again) != bytes)
            __builtin_trap();
    }
    if (wk::base64Decode(wk::base64Encode(input)) != input)
        __builtin_trap();
    return 0;
}
