#include "seedservice/catalogue/CatalogueDeltas.hpp"

#include "seedservice/catalogue/ContentTag.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/core/PartFile.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "data/Changesets.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/TextFile.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace seedservice {

namespace fs = std::filesystem;

namespace {

// Our own deltas are at most as large as the catalogue they change.
constexpr std::size_t kMaxChangesetBytes = std::size_t{1} << 30;

fs::path deltaFolder(const fs::path& dataDir) { return dataDir / "deltas"; }
fs::path generationsFile(const fs::path& dataDir) { return deltaFolder(dataDir) / "generations"; }

// The kept catalogues' tags, oldest first.
std::vector<std::string> readGenerations(const fs::path& dataDir)
{
    std::vector<std::string> tags;
    std::istringstream lines(wk::readTextFile(generationsFile(dataDir)).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (wk::isSha256Hex(line) && std::find(tags.begin(), tags.end(), line) == tags.end())
            tags.push_back(line);
    }
    return tags;
}

Result<wk::CatalogueDelta> readDelta(const fs::path& file)
{
    auto opened = OpenFile::open(file);
    if (!opened)
        return Failure{opened.error()};
    auto bytes = opened.value()->readAll();
    if (!bytes)
        return Failure{bytes.error()};
    return wk::decodeCatalogueDelta(bytes.value(), kMaxChangesetBytes);
}

Result<std::string> digestOf(const fs::path& file)
{
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        return wk::catalogueDigest(db.getHandle());
    } catch (const std::exception& error) {
        return Failure{std::string("cannot read the catalogue copy: ") + error.what()};
    }
}

Result<std::string> tagOf(const fs::path& file)
{
    auto opened = OpenFile::open(file);
    if (!opened)
        return Failure{opened.error()};
    return contentTagOf(*opened.value());
}

// The deltas from each kept generation to the one before next, each joined with step.
std::vector<wk::CatalogueDelta> carriedForward(const fs::path& dataDir, const std::string& previousTag,
                                               const std::string& step)
{
    std::vector<wk::CatalogueDelta> deltas;
    for (const std::string& base : readGenerations(dataDir)) {
        auto held = readDelta(deltaFrom(dataDir, base));
        if (!held || held.value().base != base || held.value().target != previousTag)
            continue;
        auto joined = wk::concatChangesets(held.value().changeset, step);
        if (joined)
            deltas.push_back({base, {}, {}, std::move(joined.value())});
    }
    bool previousKept = std::any_of(deltas.begin(), deltas.end(), [&](auto& d) { return d.base == previousTag; });
    if (!previousKept)
        deltas.push_back({previousTag, {}, {}, step});
    return deltas;
}

// Under its content-addressed name, written once, and under its base's name, which moves on each export.
Status writeDelta(const fs::path& dataDir, const wk::CatalogueDelta& delta)
{
    std::string bytes = wk::encodeCatalogueDelta(delta);
    fs::path named = deltaBetween(dataDir, delta.base, delta.target);
    std::error_code error;
    if (!fs::exists(named, error))
        if (Status written = writeFileAtomically(named, bytes); !written)
            return written;
    return writeFileAtomically(deltaFrom(dataDir, delta.base), bytes);
}

// Whether a file in the delta folder still leads somewhere a client may be sent: the kept generations'
// deltas to the newest, and those to the catalogue before it, for a client that read its tag just before
// the newest was put in place.
bool stillLeadsOn(const std::string& name, const std::string& generations, const std::string& nextTag,
                  const std::string& previousTag)
{
    if (wk::isCatalogueDeltaName(name)) {
        std::string target = name.substr(65, 64);
        return target == nextTag || target == previousTag;
    }
    return name.ends_with(".delta") && generations.find(name.substr(0, name.size() - 6) + "\n") != std::string::npos;
}

} // namespace

fs::path deltaFrom(const fs::path& dataDir, const std::string& baseTag)
{
    return deltaFolder(dataDir) / (baseTag + ".delta");
}

fs::path deltaBetween(const fs::path& dataDir, const std::string& baseTag, const std::string& targetTag)
{
    return deltaFolder(dataDir) / wk::catalogueDeltaName(baseTag, targetTag);
}

Status writeCatalogueDeltas(const fs::path& dataDir, const fs::path& previous, const fs::path& next,
                            const std::string& nextTag)
{
    std::error_code error;
    fs::create_directories(deltaFolder(dataDir), error);
    if (error)
        return Failure{"cannot create the delta folder: " + error.message()};
    auto digest = digestOf(next);
    if (!digest)
        return Failure{digest.error()};

    std::vector<wk::CatalogueDelta> deltas;
    std::string previousTag;
    if (fs::exists(previous, error)) {
        auto tag = tagOf(previous);
        if (tag && tag.value() == nextTag && fs::exists(deltaFrom(dataDir, nextTag), error))
            return Status::success();
        if (tag && tag.value() != nextTag) {
            previousTag = tag.value();
            if (auto step = wk::catalogueChangeset(previous, next))
                deltas = carriedForward(dataDir, previousTag, step.value());
            else
                std::fprintf(stderr, "no catalogue deltas this time: %s\n", step.error().c_str());
        }
    }
    deltas.push_back({nextTag, {}, {}, {}});
    // The kept generations behind the newest, and the newest itself.
    if (deltas.size() > kKeptGenerations + 1)
        deltas.erase(deltas.begin(), deltas.end() - static_cast<std::ptrdiff_t>(kKeptGenerations + 1));

    std::string generations;
    for (auto& delta : deltas) {
        delta.target = nextTag;
        delta.digest = digest.value();
        if (Status written = writeDelta(dataDir, delta); !written)
            return written;
        generations += delta.base + "\n";
    }
    if (Status listed = writeFileAtomically(generationsFile(dataDir), generations); !listed)
        return listed;
    // Deltas that no longer lead to the newest catalogue would only send clients the wrong way.
    for (const auto& entry : fs::directory_iterator(deltaFolder(dataDir), error)) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".delta") && !stillLeadsOn(name, generations, nextTag, previousTag))
            fs::remove(entry.path(), error);
    }
    return Status::success();
}

} // namespace seedservice
