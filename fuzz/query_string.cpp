/*
 * Feeds one fuzz input to the query parser and percent decoder, then checks that an escaped value
 * survives the way back. The input supplies the plus mode, a value of at most 256 bytes and the
 * raw text; a broken expectation traps, which the fuzzer reports as a crash.
 */
#include "platform/net/UrlEscape.hpp"
#include "seedservice/core/QueryString.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Any query or form body is read or refused whole; whatever the app escapes reads back as it was.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using seedservice::PlusMeans;
    FuzzedDataProvider input(data, size);
    const auto plus = input.ConsumeBool() ? PlusMeans::Space : PlusMeans::Plus;
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string raw = input.ConsumeRemainingBytesAsString();

    if (auto query = seedservice::QueryString::parse(raw, plus)) {
        for (const auto& pair : query.value().pairs())
            if (query.value().find(pair.key) == nullptr)
                __builtin_trap();
    }
    (void)seedservice::percentDecode(raw, plus);

    const std::string escaped = wk::escapeUrlValue(value);
    auto decoded = seedservice::percentDecode(escaped, PlusMeans::Plus);
    if (!decoded || decoded.value() != value)
        __builtin_trap();
    auto query = seedservice::QueryString::parse("action=fuzz&value=" + escaped, PlusMeans::Plus);
    const std::string* read = query ? query.value().find("value") : nullptr;
    // An empty value is exempt from the lookup check only; the decode check above has already
    // covered it.
    if (!value.empty() && (!read || *read != value))
        __builtin_trap();
    return 0;
}
