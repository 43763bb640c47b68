#include "platform/core/SearchText.hpp"
#include "service/SeedLinks.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// Typed searches and links given to --open are outside input: any bytes fold, split and match without
// fault, folding twice changes nothing more, and a link that is read writes back as one that reads the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string folded = wk::foldForSearch(text);
    if (wk::foldForSearch(folded) != folded)
        __builtin_trap();
    wk::SearchQuery query = wk::parseSearch(text);
    for (const std::string& word : query.words)
        if (word.empty() || word.find(' ') != std::string::npos)
            __builtin_trap();
    auto half = text.size() / 2;
    (void)wk::matchSearch(query, {text.substr(0, half), text.substr(half), {text}});
    if (auto link = wk::parseSeedLink(text)) {
        if (wk::parseSeedLink(wk::appLink(*link)) != link || wk::parseSeedLink(wk::webLink("http://h/", *link)) != link)
            __builtin_trap();
    }
    return 0;
}
