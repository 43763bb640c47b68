#include "seedservice/catalogue/CatalogueExport.hpp"

#include "seedservice/catalogue/CatalogueDeltas.hpp"
#include "seedservice/catalogue/ContentTag.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/core/PartFile.hpp"
#include "seedservice/store/Store.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace seedservice {
namespace {

std::filesystem::path snapshotFolder(const std::filesystem::path& dataDir) { return dataDir / "snapshots"; }

uint32_t bigEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The length a database file must have by its own header: its page size times its page count.
std::optional<uint64_t> sizeByHeader(const OpenFile& file)
{
    unsigned char header[100];
    if (file.size() < sizeof header || pread(file.descriptor(), header, sizeof header, 0) != sizeof header)
        return std::nullopt;
    uint32_t pageSize = bigEndian(header + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    return static_cast<uint64_t>(pageSize) * bigEndian(header + 28, 4);
}

// Measured on 100,000 seeds a platform (bench/catalogue/GzipLevelBench.cpp): below 6 each level costs 3-8 %
// more bytes on every whole download; above it, 9 saves 1.3 % for twice the time. Exports run at most once
// an interval at the lowest priority, so the bytes weigh more than the time.
constexpr int kGzipLevel = 6;

Status writeGzip(const OpenFile& source, PartFile& target)
{
    z_stream stream{};
    // 16 over the window bits asks for a gzip wrapper rather than a zlib one.
    if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Failure{"cannot compress the catalogue"};
    std::string input(1 << 16, '\0');
    std::string output(1 << 16, '\0');
    uint64_t done = 0;
    Status status = Status::success();
    int flush = Z_NO_FLUSH;
    while (status && flush != Z_FINISH) {
        ssize_t got = 0;
        if (done < source.size()) {
            got = pread(source.descriptor(), input.data(), input.size(), static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                status = Failure{"cannot read the catalogue copy"};
                break;
            }
            done += static_cast<uint64_t>(got);
        }
        flush = done >= source.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            deflate(&stream, flush);
            status = target.write({output.data(), output.size() - stream.avail_out});
        } while (status && stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return status;
}

// Whether the catalogue in place, with its gzip copy, already is the one with this size and tag.
bool alreadyInPlace(const std::filesystem::path& dataDir, uint64_t size, const std::string& tag)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(gzipCopyOf(dataDir, tag), error))
        return false;
    auto current = OpenFile::open(dataDir / "db.sqlite");
    if (!current || current.value()->size() != size)
        return false;
    auto currentTag = contentTagOf(*current.value());
    return currentTag && currentTag.value() == tag;
}

// Drops the gzip copies of catalogues no longer in place; one being sent stays readable until it is done.
void removeOlderCopies(const std::filesystem::path& folder, const std::filesystem::path& keep)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path() != keep && !isPartName(entry.path().filename().string()))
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

    auto copy = PartFile::create(dataDir / "db.sqlite");
    if (!copy)
        return Failure{copy.error()};
    if (auto copied = store.copyCatalogue(copy.value().partPath()); !copied)
        return copied;
    auto written = OpenFile::open(copy.value().partPath());
    if (!written)
        return Failure{"cannot read the catalogue copy: " + written.error()};
    const OpenFile& file = *written.value();
    auto size = sizeByHeader(file);
    if (!size)
        return Failure{"the catalogue copy has no database header"};
    if (auto sealed = copy.value().seal(*size); !sealed)
        return sealed;
    auto tag = contentTagOf(file);
    if (!tag)
        return Failure{"cannot read the catalogue copy: " + tag.error()};
    // An unchanged catalogue keeps its files: clients holding its tag, and a copy being sent, stay valid.
    if (alreadyInPlace(dataDir, *size, tag.value()))
        return Status::success();

    // Before the rename, while the catalogue in place is still the one clients hold.
    if (auto deltas = writeCatalogueDeltas(dataDir, dataDir / "db.sqlite", copy.value().partPath(), tag.value());
        !deltas)
        std::fprintf(stderr, "catalogue deltas not written: %s\n", deltas.error().c_str());
    std::filesystem::path gzipTarget = gzipCopyOf(dataDir, tag.value());
    auto gzip = PartFile::create(gzipTarget);
    if (!gzip)
        return Failure{gzip.error()};
    Status compressed = writeGzip(file, gzip.value());
    if (compressed)
        compressed = gzip.value().seal();
    if (compressed)
        compressed = gzip.value().putInPlace();
    if (!compressed)
        return Failure{"cannot write the gzip copy: " + compressed.error()};
    if (auto placed = copy.value().putInPlace(); !placed)
        return placed;
    removeOlderCopies(snapshotFolder(dataDir), gzipTarget);
    return Status::success();
}

} // namespace seedservice
