/*
 * Mirrors an exported catalogue into a folder of plain files, in an order that keeps readers
 * consistent: deltas, screenshots, gzip copies, the tag file, then db.sqlite. The tag is taken
 * from the bytes of db.sqlite and leads to the matching gzip copy. All but the tag file go through
 * copyFile, which reports whether it wrote, and its answers for the gzip copies and the catalogue
 * choose the wording of the returned line. The first failure ends the run and leaves the finished
 * steps in place; the next run skips what already matches.
 */
#include "seedservice/catalogue/FilePublisher.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/ContentTag.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/core/PartFile.hpp"

#include "platform/core/TextFile.hpp"

#include <unistd.h>

#include <set>

namespace seedservice {

namespace fs = std::filesystem;

namespace {

// Compares lengths only and reads neither file; one that is missing counts as different, so the
// caller goes on to copy it.
bool sameSize(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    auto first = fs::file_size(a, error);
    if (error)
        return false;
    auto second = fs::file_size(b, error);
    return !error && first == second;
}

bool sameBytes(const OpenFile& a, const fs::path& b)
{
    auto other = OpenFile::open(b);
    if (!other || other.value()->size() != a.size())
        return false;
    std::string left(1 << 16, '\0');
    std::string right(1 << 16, '\0');
    for (uint64_t at = 0; at < a.size();) {
        ssize_t got = pread(a.descriptor(), left.data(), left.size(), static_cast<off_t>(at));
        // The other file is asked for exactly the bytes just read from the first, so a short read
        // counts as a difference; that costs no more than writing the same bytes again.
        if (got <= 0 ||
            pread(other.value()->descriptor(), right.data(), static_cast<std::size_t>(got), static_cast<off_t>(at)) !=
                got)
            return false;
        if (left.compare(0, static_cast<std::size_t>(got), right, 0, static_cast<std::size_t>(got)) != 0)
            return false;
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// Whether it copied: a file that already holds the same bytes keeps its time, and with it the validators
// a web server derives from it.
Result<bool> copyFile(const fs::path& from, const fs::path& to)
{
    auto opened = OpenFile::open(from);
    if (!opened)
        return Failure{"cannot read " + from.string() + ": " + opened.error()};
    if (sameBytes(*opened.value(), to))
        return false;
    auto bytes = opened.value()->readAll();
    if (!bytes)
        return Failure{"cannot read " + from.string() + ": " + bytes.error()};
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (Status written = writeFileAtomically(to, bytes.value()); !written)
        return Failure{written.error()};
    return true;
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
        // Part names belong to writes not yet finished; symlinks are passed over, so only files
        // held in the tree itself are published.
        if (!entry->is_regular_file(error) || entry->is_symlink(error) || isPartName(entry->path().filename().string()))
            continue;
        // The path below seeds is kept: seeds/a/b.png lands at target/a/b.png.
        fs::path published = target / fs::relative(entry->path(), seeds);
        if (sameSize(entry->path(), published))
            continue;
        auto done = copyFile(entry->path(), published);
        if (!done)
            return Failure{done.error()};
        ++copied;
    }
    return copied;
}

// The files of `target` with this extension that are not in `kept`, taken away.
void removeOthers(const fs::path& target, const std::string& extension, const std::set<fs::path>& kept)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(target, error)) {
        // `kept` must hold bare file names, not whole paths, or every file with this extension
        // would go.
        if (entry.path().extension() == extension && !kept.count(entry.path().filename()))
            fs::remove(entry.path(), error);
    }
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
        if (auto done = copyFile(entry.path(), target / entry.path().filename()); !done)
            return Failure{done.error()};
        kept.insert(entry.path().filename());
    }
    // Comes after the copying, and a failed copy returns before it, so nothing is removed until
    // the new set is complete.
    removeOthers(target, ".delta", kept);
    // Counts each delta now published, copied this time or not, whereas the screenshot count
    // covers new ones only.
    return static_cast<int>(kept.size());
}

} // namespace

Result<std::string> publishExported(const fs::path& dataDir, const fs::path& folder)
{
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
    // Follows the catalogue files alone; deltas and screenshots show up only in their counts.
    bool replaced = false;
    for (const fs::path& target : {folder / "snapshots" / gzip.filename(), folder / "db.sqlite.gz"}) {
        // A catalogue whose gzip copy cannot be opened ends here, before the tag file and
        // db.sqlite in the folder are touched.
        auto done = copyFile(gzip, target);
        if (!done)
            return Failure{done.error()};
        replaced = replaced || done.value();
    }
    // Each export's gzip copy would otherwise pile up here for good.
    removeOthers(folder / "snapshots", ".gz", {gzip.filename()});
    // Left untouched when it already holds this tag, so its time stays as it was.
    if (auto current = wk::readTextFile(folder / "db.sqlite.sha256"); current != tag.value()) {
        if (Status done = writeFileAtomically(folder / "db.sqlite.sha256", tag.value()); !done)
            return Failure{done.error()};
    }
    auto done = copyFile(dataDir / "db.sqlite", folder / "db.sqlite");
    if (!done)
        return Failure{done.error()};
    replaced = replaced || done.value();
    return std::string(replaced ? "published catalogue " : "catalogue already published: ") + tag.value() + " with " +
        std::to_string(deltas.value()) + " deltas and " + std::to_string(screenshots.value()) +
        " new screenshots into " + folder.string();
}

Result<std::string> publishFiles(Store& store, const fs::path& dataDir, const fs::path& folder)
{
    // An unchanged catalogue is a success too, so publishing still runs and fills in whatever the
    // folder lacks.
    if (Status exported = exportCatalogue(store, dataDir); !exported)
        return Failure{exported.error()};
    return publishExported(dataDir, folder);
}

} // namespace seedservice
