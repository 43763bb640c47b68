#include "platform/net/GzipBody.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A gzip body is outside input: it unpacks whole within its limit or not at all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto limit = input.ConsumeIntegralInRange<std::size_t>(0, 64 * 1024);
    const std::string compressed = input.ConsumeRemainingBytesAsString();
    if (auto body = wk::gunzip(compressed, limit); body && body->size() > limit)
        __builtin_trap();
    return 0;
}
