/*
 * Copies the catalogue out of the store, compresses it and puts both forms in place by renaming.
 * Unfinished files carry a marker in their names, which keeps them apart from finished ones and
 * lets leftovers be found later. The compressed copy is named by the tag of the uncompressed
 * bytes, worked out while compressing. Deltas are extra: failing to write them is logged and the
 * export goes on, whereas a failure in another step of building or renaming removes the part files
 * and is returned.
 */
#include "seedservice/CatalogueExport.hpp"

#include "seedservice/CatalogueDeltas.hpp"
#include "seedservice/ContentTag.hpp"
#include "seedservice/OpenFile.hpp"
#include "seedservice/Store.hpp"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace seedservice {
namespace {

constexpr const char* kPartMarker = ".part-";

std::filesystem::path snapshotFolder(const std::filesystem::path& dataDir) { return dataDir / "snapshots"; }

std::string partSuffix()
{
    // The process id and this counter keep the names of two exports apart, in one process or in
    // several: the first export of process 41 gets ".part-41-0", its second ".part-41-1".
    static std::atomic<unsigned> exportCount{0};
    return kPartMarker + std::to_string(getpid()) + "-" + std::to_string(exportCount.fetch_add(1));
}

// Compresses the file and tags its content in the same pass.
Status writeGzip(const OpenFile& source, const std::filesystem::path& target, ContentTag& tag)
{
    gzFile out = gzopen(target.c_str(), "wb6");
    if (!out)
        return Failure{"cannot write the gzip copy"};
    std::string buffer(1 << 16, '\0');
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < source.size()) {
        ssize_t got = pread(source.descriptor(), buffer.data(), buffer.size(), static_cast<off_t>(done));
        // A read of 0 here means the file ended before its recorded size, so it counts as a
        // failure, as does a short write. Only bytes the compressor took reach the tag.
        ok = got > 0 && gzwrite(out, buffer.data(), static_cast<unsigned>(got)) == got;
        if (ok)
            tag.add({buffer.data(), static_cast<std::size_t>(got)});
        done += ok ? static_cast<uint64_t>(got) : 0;
    }
    // gzclose writes out what is still buffered, so its result matters too. It stands first in the
    // condition so that the handle is also closed when the loop failed.
    if (gzclose(out) != Z_OK || !ok)
        return Failure{"cannot write the gzip copy"};
    return Status::success();
}

// Drops the gzip copies of catalogues no longer in place; one being sent stays readable until it is done.
void removeOlderCopies(const std::filesystem::path& folder, const std::filesystem::path& keep)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Part files are passed over because another export may still be writing them.
        if (entry.path() != keep && entry.path().filename().string().find(kPartMarker) == std::string::npos)
            std::filesystem::remove(entry.path(), error);
    }
}

} // namespace

std::filesystem::path gzipCopyOf(const std::filesystem::path& dataDir, const std::string& tag)
{
    return snapshotFolder(dataDir) / (tag + ".gz");
}

Status exportCatalogue(Store& store, const std::filesystem::path& dataDir)
{
    std::error_code error;
    std::filesystem::create_directories(snapshotFolder(dataDir), error);
    if (error)
        return Failure{"cannot create the snapshot folder: " + error.message()};

    std::string suffix = partSuffix();
    std::filesystem::path copy = dataDir / ("db.sqlite" + suffix);
    std::filesystem::path gzipPart = snapshotFolder(dataDir) / ("copy" + suffix);
    // Uses an error code of its own, so the outer one still holds the rename's message when the
    // failure is built after the clean-up.
    auto removeParts = [&] {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
        std::filesystem::remove(gzipPart, ignored);
    };

    if (auto copied = store.copyCatalogue(copy); !copied) {
        removeParts();
        return copied;
    }
    auto written = OpenFile::open(copy);
    if (!written) {
        removeParts();
        return Failure{"cannot read the catalogue copy: " + written.error()};
    }
    ContentTag tag;
    if (auto compressed = writeGzip(*written.value(), gzipPart, tag); !compressed) {
        removeParts();
        return compressed;
    }
    std::string tagText = tag.text();
    // Before the rename, while the catalogue in place is still the one clients hold.
    if (auto deltas = writeCatalogueDeltas(dataDir, dataDir / "db.sqlite", copy, tagText); !deltas)
        std::fprintf(stderr, "catalogue deltas not written: %s\n", deltas.error().c_str());
    std::filesystem::path gzip = gzipCopyOf(dataDir, tagText);
    // The gzip copy goes in first: by the time the new db.sqlite appears its compressed form
    // exists, and if this rename fails the old db.sqlite is left untouched. Older copies go only
    // after both renames, since until then the old catalogue is still the current one.
    std::filesystem::rename(gzipPart, gzip, error);
    if (!error)
        std::filesystem::rename(copy, dataDir / "db.sqlite", error);
    if (error) {
        removeParts();
        return Failure{"cannot put db.sqlite in place: " + error.message()};
    }
    removeOlderCopies(snapshotFolder(dataDir), gzip);
    return Status::success();
}

// Looks in both folders because the plain part file lies in the data folder and the gzip one under
// snapshots. It goes by the marker alone, whichever process made the file, so it must not run
// while an export is under way.
void removeUnfinishedExports(const std::filesystem::path& dataDir)
{
    std::error_code error;
    for (const auto& folder : {dataDir, snapshotFolder(dataDir)}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().filename().string().find(kPartMarker) != std::string::npos)
                std::filesystem::remove(entry.path(), error);
        }
    }
}

} // namespace seedservice
