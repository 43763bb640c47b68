// A catalogue delta as the app receives it: the head and the deflated changeset are read, and whatever
// decodes is applied to a small catalogue, which must come out applied whole or not at all.

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "data/Changesets.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path heldCatalogue()
{
    static const fs::path held = [] {
        fs::path folder = fs::temp_directory_path() / ("catalogue-delta-fuzz-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::path file = folder / "held.sqlite";
        fs::remove(file);
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const char* platform : {"PC", "iOS", "Xbox"})
            db.exec(std::string("CREATE TABLE \"") + platform +
                    "\"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT,"
                    " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT,"
                    " favourited INTEGER)");
        db.exec("CREATE TABLE Versions(id INTEGER PRIMARY KEY, platform TEXT, version TEXT, latest INTEGER)");
        db.exec("INSERT INTO PC VALUES(1, 'a', 'b', 'c', 'd', 'e', 1, 2, 3, '1.8', 'Caves', 0)");
        db.exec("INSERT INTO Versions VALUES(1, 'PC', '1.8', 1)");
        return file;
    }();
    return held;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto delta = wk::decodeCatalogueDelta(bytes, 1 << 20);
    if (!delta)
        return 0;
    fs::path held = heldCatalogue();
    fs::path result = held.parent_path() / "result.sqlite";
    // Checked by every row, then by the held catalogue's range digests and only the ranges the changeset names.
    static const wk::CatalogueDigests heldDigests = [&] {
        SQLite::Database db(held.string(), SQLite::OPEN_READONLY);
        return wk::CatalogueDigests::of(db.getHandle()).value();
    }();
    for (const auto& digests : {std::optional<wk::CatalogueDigests>(), std::optional(heldDigests)}) {
        if (!wk::applyCatalogueDelta(held, delta.value(), result, digests)) {
            if (fs::exists(result))
                std::abort(); // a refused delta leaves nothing behind
        }
        fs::remove(result);
    }
    return 0;
}
