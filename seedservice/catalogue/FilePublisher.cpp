#include "seedservice/catalogue/FilePublisher.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/ContentTag.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/core/PartFile.hpp"

#include <set>

namespace seedservice {

namespace fs = std::filesystem;

namespace {

Status copyFile(const fs::path& from, const fs::path& to)
{
    auto opened = OpenFile::open(from);
    if (!opened)
        return Failure{"cannot read " + from.string() + ": " + opened.error()};
    auto bytes = opened.value()->readAll();
    if (!bytes)
        return Failure{"cannot read " + from.string() + ": " + bytes.error()};
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    return writeFileAtomically(to, bytes.value());
}

bool sameSize(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    auto first = fs::file_size(a, error);
    if (error)
        return false;
    auto second = fs::file_size(b, error);
    return !error && first == second;
}

// Screenshots never change under their name once approved, so one already published is left alone.
Result<int> publishScreenshots(const fs::path& seeds, const fs::path& target)
{
    int copied = 0;
    std::error_code error;
    if (!fs::is_directory(seeds, error))
        return copied;
    for (auto entry = fs::recursive_directory_iterator(seeds, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        if (!entry->is_regular_file(error) || entry->is_symlink(error) || isPartName(entry->path().filename().string()))
            continue;
        fs::path published = target / fs::relative(entry->path(), seeds);
        if (sameSize(entry->path(), published))
            continue;
        if (Status done = copyFile(entry->path(), published); !done)
            return Failure{done.error()};
        ++copied;
    }
    return copied;
}

// Deltas first: a client that gets the new catalogue's tag must find the deltas that lead from it.
Result<int> publishDeltas(const fs::path& deltas, const fs::path& target)
{
    std::set<fs::path> kept;
    std::error_code error;
    fs::create_directories(target, error);
    for (const auto& entry : fs::directory_iterator(deltas, error)) {
        if (entry.path().extension() != ".delta" || isPartName(entry.path().filename().string()))
            continue;
        if (Status done = copyFile(entry.path(), target / entry.path().filename()); !done)
            return Failure{done.error()};
        kept.insert(entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(target, error)) {
        if (entry.path().extension() == ".delta" && !kept.count(entry.path().filename()))
            fs::remove(entry.path(), error);
    }
    return static_cast<int>(kept.size());
}

} // namespace

Result<std::string> publishFiles(Store& store, const fs::path& dataDir, const fs::path& folder)
{
    if (Status exported = exportCatalogue(store, dataDir); !exported)
        return Failure{exported.error()};
    auto catalogue = OpenFile::open(dataDir / "db.sqlite");
    if (!catalogue)
        return Failure{"cannot read the catalogue: " + catalogue.error()};
    auto tag = contentTagOf(*catalogue.value());
    if (!tag)
        return Failure{tag.error()};

    auto deltas = publishDeltas(dataDir / "deltas", folder / "deltas");
    if (!deltas)
        return Failure{deltas.error()};
    auto screenshots = publishScreenshots(dataDir / "seeds", folder / "seeds");
    if (!screenshots)
        return Failure{screenshots.error()};
    fs::path gzip = gzipCopyOf(dataDir, tag.value());
    for (const fs::path& target : {folder / "snapshots" / gzip.filename(), folder / "db.sqlite.gz"}) {
        if (Status done = copyFile(gzip, target); !done)
            return Failure{done.error()};
    }
    if (Status done = writeFileAtomically(folder / "db.sqlite.sha256", tag.value()); !done)
        return Failure{done.error()};
    if (Status done = copyFile(dataDir / "db.sqlite", folder / "db.sqlite"); !done)
        return Failure{done.error()};
    return "published catalogue " + tag.value() + " with " + std::to_string(deltas.value()) + " deltas and " +
        std::to_string(screenshots.value()) + " new screenshots into " + folder.string();
}

} // namespace seedservice
