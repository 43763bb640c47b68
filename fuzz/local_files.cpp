#include "data/FavouritesFile.hpp"
#include "data/SeenList.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The favourites and seen lists are files in the documents folder that anything may have changed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto id = input.ConsumeIntegral<std::int64_t>();
    const auto origin = input.ConsumeBool() ? wk::SeedOrigin::UserUpload : wk::SeedOrigin::Catalogue;
    const std::string text = input.ConsumeRemainingBytesAsString();

    const auto favourites = wk::parseFavourites(text);
    for (std::size_t i = 0; i < favourites.size(); ++i)
        if (favourites[i].nr != static_cast<int>(favourites.size() - i))
            __builtin_trap();
    // Removal is quadratic in the file, so a few records show it.
    constexpr std::size_t kRemovals = 4;
    for (std::size_t i = 0; i < favourites.size() && i < kRemovals; ++i) {
        std::string changed = text;
        wk::removeFavouriteFrom(changed, favourites[i]);
        if (changed.size() > text.size() || changed.find(wk::favouriteLine(favourites[i])) != std::string::npos)
            __builtin_trap();
    }

    const std::string key = wk::seenKey(id, origin);
    if (wk::isSeen(text, key) != (text.find("." + key + ".") != std::string::npos))
        __builtin_trap();
    return 0;
}
