// Which gzip level the catalogue's gzip copy is made at: the time and size of each level for one catalogue
// of SEEDS_PER_PLATFORM seeds, with the export's own stream settings.
// usage: catalogue_gzip_bench [SEEDS_PER_PLATFORM]

#include "bench/catalogue/DemoStore.hpp"
#include "bench/support/Timing.hpp"
#include "platform/core/TextFile.hpp"
#include "state/AppFolders.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

using wk::bench::elapsedMs;

namespace {

// Compresses the input in memory and returns only the compressed byte count: each round overwrites
// the same 64 KiB buffer, so the cost of storing the result stays out of the timing.
std::size_t gzipSize(const std::string& input, int level)
{
    z_stream stream{};
    // Window bits of 15 ask for the largest window, and the added 16 makes zlib write a gzip
    // header and trailer instead of its own.
    deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string output(1 << 16, '\0');
    std::size_t total = 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    int status = Z_OK;
    // Z_FINISH has to be repeated with fresh output space until the stream ends. A last round that
    // leaves 60,000 of the 65,536 bytes free adds 5,536 to the total.
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        status = deflate(&stream, Z_FINISH);
        total += output.size() - stream.avail_out;
    }
    deflateEnd(&stream);
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    int seedsPerPlatform = argc > 1 ? std::atoi(argv[1]) : 100'000;
    auto folder = wk::TemporaryFolder::create();
    if (!folder)
        return 1;
    auto data = folder.value().path();
    // The returned store is a temporary, gone before the exported file is read below.
    if (!wk::bench::demoCatalogueStore(data, seedsPerPlatform))
        return 1;
    auto catalogue = wk::readTextFile(data / "db.sqlite").value_or("");
    std::printf("catalogue: %d seeds per platform, %zu bytes\n", seedsPerPlatform, catalogue.size());
    std::printf("level | ms (best of 3) | bytes | %% of the file\n");
    for (int level : {1, 2, 3, 4, 5, 6, 9}) {
        // Starts above any real timing, so the first round always replaces it.
        double best = 1e18;
        std::size_t size = 0;
        for (int round = 0; round < 3; ++round) {
            auto start = std::chrono::steady_clock::now();
            size = gzipSize(catalogue, level);
            best = std::min(best, elapsedMs(start));
        }
        std::printf("%5d | %14.0f | %9zu | %.1f\n", level, best, size,
                    100.0 * static_cast<double>(size) / static_cast<double>(catalogue.size()));
    }
    return 0;
}
