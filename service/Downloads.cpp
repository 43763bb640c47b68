#include "service/Downloads.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/Changesets.hpp"
#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/TextFile.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace wk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReceivedSuffix = ".download";
// A real ETag is a few dozen characters; a sidecar longer than this is not one the service wrote.
constexpr std::uintmax_t kMaxTagBytes = 256;

// Database downloads of this process, numbered as they start, and for each target the number of the
// download whose copy is in place. All on the event thread.
std::uint64_t g_databaseDownloads = 0;
std::map<fs::path, std::uint64_t> g_newestInPlace;

bool isUsableTag(std::string_view tag) { return !tag.empty() && tag.size() <= kMaxTagBytes && isSafeHeaderValue(tag); }

// A tag sidecar of the copy in place, when there is a copy and a tag that can be sent back.
std::optional<std::string> heldTag(const fs::path& documents, const fs::path& tagFile)
{
    std::error_code error;
    if (!fs::exists(documents / kSeedDatabaseFile, error))
        return std::nullopt;
    auto size = fs::file_size(tagFile, error);
    if (error || size > kMaxTagBytes)
        return std::nullopt;
    auto tag = readTextFile(tagFile);
    if (!tag || !isUsableTag(*tag))
        return std::nullopt;
    return tag;
}

std::optional<std::string> heldContentTag(const fs::path& documents)
{
    auto tag = heldTag(documents, databaseContentTagFile(documents));
    return tag && isSha256Hex(*tag) ? tag : std::nullopt;
}

std::optional<std::string> sha256OfFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256 sum;
    std::string buffer(1 << 16, '\0');
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        sum.add({buffer.data(), static_cast<std::size_t>(in.gcount())});
    return in.eof() ? std::optional(sum.hex()) : std::nullopt;
}

// Puts a verified copy in place with its tags: the validator to send back and the SHA-256 of the catalogue
// it holds. The old tags go first, so a crash in between leaves a copy without tags (fetched again whole
// next time), never a tag that names another copy.
bool putInPlace(const fs::path& received, const fs::path& documents, std::optional<std::string> validator,
                std::optional<std::string> contentTag)
{
    std::error_code error;
    auto tagFile = databaseTagFile(documents);
    auto contentTagFile = databaseContentTagFile(documents);
    fs::remove(tagFile, error);
    fs::remove(contentTagFile, error);
    fs::rename(received, documents / kSeedDatabaseFile, error);
    if (error) {
        std::cout << "cannot put the downloaded seed database in place: " << error.message() << "\n";
        return false;
    }
    if (validator && isUsableTag(*validator))
        replaceTextFile(tagFile, *validator);
    if (contentTag)
        replaceTextFile(contentTagFile, *contentTag);
    return true;
}

bool isDeltaAnswer(const HttpResponse& response)
{
    auto manipulation = findHeader(response.headers, "IM");
    return (response.status == 226 || response.status == 200) && manipulation && *manipulation == kCatalogueDeltaFormat;
}

// Applies a delta answer to a copy of the catalogue held; the copy replaces it only once its rows are
// the published ones. Nothing when the full file must be fetched instead.
std::optional<DownloadOutcome> settleDelta(const fs::path& received, const fs::path& documents, std::uint64_t number)
{
    fs::path target = documents / kSeedDatabaseFile;
    auto bytes = readTextFile(received);
    auto held = heldContentTag(documents);
    if (!bytes || !held)
        return std::nullopt;
    auto delta = decodeCatalogueDelta(*bytes, kMaxDatabaseBytes);
    if (!delta || delta.value().base != *held) {
        std::cout << "catalogue delta refused: " << (delta ? "it is for another catalogue" : delta.error()) << "\n";
        return std::nullopt;
    }
    auto& newest = g_newestInPlace[target];
    if (number < newest || delta.value().target == *held)
        return DownloadOutcome::Unchanged;
    fs::path applied = received;
    applied += ".applied";
    if (Status done = applyCatalogueDelta(target, delta.value(), applied); !done) {
        std::cout << "catalogue delta refused: " << done.error() << "\n";
        return std::nullopt;
    }
    std::string tag = delta.value().target;
    if (!putInPlace(applied, documents, "\"" + tag + "\"", tag)) {
        std::error_code error;
        fs::remove(applied, error);
        return std::nullopt;
    }
    newest = number;
    return DownloadOutcome::Replaced;
}

DownloadOutcome settle(const HttpResponse& response, const fs::path& received, const fs::path& documents, bool sentTag,
                       std::uint64_t number)
{
    if (response.isError)
        return DownloadOutcome::NoAnswer;
    if (isDeltaAnswer(response))
        return settleDelta(received, documents, number).value_or(DownloadOutcome::NeedsWholeFile);
    std::error_code error;
    fs::path target = documents / kSeedDatabaseFile;
    if (response.status == 304) {
        if (sentTag && fs::exists(target, error))
            return DownloadOutcome::Unchanged;
        forgetDatabaseTags(documents);
        return DownloadOutcome::KeptPrevious;
    }
    if (response.status != 200)
        return DownloadOutcome::KeptPrevious;
    if (Status whole = SeedDatabase::verify(received); !whole) {
        std::cout << "downloaded seed database refused: " << whole.error() << "\n";
        return DownloadOutcome::KeptPrevious;
    }
    // A download that started later and has already landed holds the newer catalogue.
    auto& newest = g_newestInPlace[target];
    if (number < newest)
        return DownloadOutcome::Unchanged;
    if (!putInPlace(received, documents, findHeader(response.headers, "ETag"), sha256OfFile(received)))
        return DownloadOutcome::KeptPrevious;
    newest = number;
    return DownloadOutcome::Replaced;
}

} // namespace

fs::path databaseTagFile(const fs::path& documents)
{
    auto file = documents / kSeedDatabaseFile;
    file += ".etag";
    return file;
}

fs::path databaseContentTagFile(const fs::path& documents)
{
    auto file = documents / kSeedDatabaseFile;
    file += ".sha256";
    return file;
}

void forgetDatabaseTags(const fs::path& documents)
{
    std::error_code ignored;
    fs::remove(databaseTagFile(documents), ignored);
    fs::remove(databaseContentTagFile(documents), ignored);
}

void removeLeftoverDownloads(const fs::path& documents)
{
    std::string prefix = std::string(kSeedDatabaseFile) + std::string(kReceivedSuffix);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(documents, error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.is_regular_file(error))
            fs::remove(entry.path(), error);
    }
}

std::int64_t currentUnixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string withCacheBuster(std::string url, std::int64_t unixSeconds)
{
    return url + "?a=" + std::to_string(unixSeconds);
}

std::string databaseUrl(std::string_view base, std::int64_t unixSeconds)
{
    return withCacheBuster(std::string(base) + std::string(kSeedDatabaseFile), unixSeconds);
}

bool isSafeFilename(std::string_view filename)
{
    return filename.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
        filename.find("..") == std::string_view::npos;
}

std::optional<std::string> localScreenshotName(std::string_view imgKind, std::string_view platform,
                                               std::string_view picture)
{
    if (!isSafeFilename(picture) || !isPlatformKey(platform))
        return std::nullopt;
    return std::string(imgKind) + std::string(platform) + "-" + std::string(picture) + ".jpg";
}

std::optional<std::string> screenshotPath(const ScreenshotSource& source, int n)
{
    if (!isSafeFilename(source.filename) || !isPlatformKey(source.platform))
        return std::nullopt;
    std::string picture = source.filename + std::to_string(n) + ".jpg";
    if (source.kind == ImageKind::Catalogue)
        return "seeds/" + source.platform + "/" + source.version + "/" + picture;
    // The date's characters 1 to 4 are the year; the fifth is skipped.
    std::string year = source.date.substr(0, 4);
    std::string rest = source.date.size() > 5 ? source.date.substr(5) : std::string();
    return "seeds/user_uploads/" + source.platform + "/" + source.version + "/" + year + "/" + rest + "/" + picture;
}

std::optional<std::string> screenshotFileName(const ScreenshotSource& source, int n)
{
    if (!isSafeFilename(source.filename))
        return std::nullopt;
    return localScreenshotName(source.kind == ImageKind::UserUpload ? "U-" : "", source.platform,
                               source.filename + std::to_string(n));
}

namespace {

RequestId fetchDatabase(Transport& transport, Owner& owner, std::string base, const fs::path& documents,
                        std::int64_t unixSeconds, bool offerDelta, DatabaseDone done)
{
    auto number = ++g_databaseDownloads;
    // A name of its own, so downloads that overlap never write into or delete each other's file.
    fs::path received = documents / kSeedDatabaseFile;
    received += std::string(kReceivedSuffix) + "-" + std::to_string(getpid()) + "-" + std::to_string(number);

    HttpRequest request{HttpRequest::Method::Get, databaseUrl(base, unixSeconds)};
    request.acceptGzip = true;
    request.maxBytes = kMaxDatabaseBytes;
    auto tag = heldTag(documents, databaseTagFile(documents));
    auto contentTag = heldContentTag(documents);
    // Both tags, when they differ: the validator a plain web server gave, and the catalogue's own tag,
    // which names the delta that leads from it.
    std::string tags = tag.value_or("");
    if (contentTag && tags.find(*contentTag) == std::string::npos)
        tags += (tags.empty() ? "\"" : ", \"") + *contentTag + "\"";
    if (!tags.empty())
        request.headers.push_back({"If-None-Match", tags});
    if (offerDelta && contentTag)
        request.headers.push_back({"A-IM", std::string(kCatalogueDeltaFormat)});
    return transport.download(owner, std::move(request), received,
                              [&transport, &owner, base, documents, received, number, unixSeconds,
                               sentTag = !tags.empty(), done = std::move(done)](const HttpResponse& response) mutable {
                                  auto outcome = settle(response, received, documents, sentTag, number);
                                  std::error_code error;
                                  fs::remove(received, error);
                                  if (outcome == DownloadOutcome::NeedsWholeFile) {
                                      // The held copy is untouched; this download ends with the whole file.
                                      fetchDatabase(transport, owner, base, documents, unixSeconds, false,
                                                    std::move(done));
                                      return;
                                  }
                                  if (done)
                                      done(outcome);
                              });
}

} // namespace

RequestId downloadDatabase(Transport& transport, Owner& owner, std::string_view base, const fs::path& documents,
                           std::int64_t unixSeconds, DatabaseDone done)
{
    return fetchDatabase(transport, owner, std::string(base), documents, unixSeconds, true, std::move(done));
}

bool startDatabaseDownload(Transport& transport, Owner& owner, std::string_view base, const fs::path& documents,
                           std::int64_t unixSeconds, bool& isDownloading, DatabaseDone done)
{
    if (isDownloading)
        return false;
    isDownloading = true;
    auto binding = std::make_shared<Owner::BindingKey>();
    *binding = owner.bind([&isDownloading] { isDownloading = false; });
    downloadDatabase(transport, owner, base, documents, unixSeconds,
                     [&owner, &isDownloading, binding, done = std::move(done)](DownloadOutcome outcome) {
                         owner.unbind(*binding);
                         isDownloading = false;
                         if (done)
                             done(outcome);
                     });
    return true;
}

std::optional<RequestId> downloadScreenshot(Transport& transport, Owner& owner, std::string_view base,
                                            const fs::path& documents, const ScreenshotSource& source, int n,
                                            std::int64_t unixSeconds, Completion done)
{
    auto path = screenshotPath(source, n);
    auto name = screenshotFileName(source, n);
    if (!path || !name)
        return std::nullopt;
    HttpRequest request{HttpRequest::Method::Get, withCacheBuster(std::string(base) + *path, unixSeconds)};
    request.maxBytes = kMaxScreenshotBytes;
    return transport.download(owner, std::move(request), documents / *name, std::move(done));
}

} // namespace wk
