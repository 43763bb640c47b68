#include "service/Downloads.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "data/Changesets.hpp"
#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/TextFile.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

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
// Far above the range digests of the largest catalogue a download may bring.
constexpr std::uintmax_t kMaxDigestsBytes = 64u << 20;

// Database downloads of this process, numbered as they start, and for each target the number of the
// download whose copy is in place. All on the event thread.
std::uint64_t g_databaseDownloads = 0;
std::map<fs::path, std::uint64_t> g_newestInPlace;

fs::path receivedName(const fs::path& documents, std::uint64_t number)
{
    // A name of its own, so downloads that overlap never write into or delete each other's file.
    fs::path received = documents / kSeedDatabaseFile;
    received += std::string(kReceivedSuffix) + "-" + std::to_string(getpid()) + "-" + std::to_string(number);
    return received;
}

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

// The digests kept beside the catalogue held, when they are the ones of its tag.
std::optional<CatalogueDigests> heldDigests(const fs::path& documents, const std::string& tag)
{
    std::error_code error;
    auto file = databaseDigestsFile(documents);
    if (fs::file_size(file, error) > kMaxDigestsBytes || error)
        return std::nullopt;
    auto text = readTextFile(file);
    if (!text || !text->starts_with(tag + "\n"))
        return std::nullopt;
    return CatalogueDigests::decode(std::string_view(*text).substr(tag.size() + 1));
}

void keepDigests(const fs::path& documents, const std::string& tag, const CatalogueDigests& digests)
{
    replaceTextFile(databaseDigestsFile(documents), tag + "\n" + digests.encode());
}

// After a whole download: the next delta then reads again only the rows it changes.
void keepDigestsOf(const fs::path& documents, const std::string& tag)
{
    try {
        SQLite::Database db((documents / kSeedDatabaseFile).string(), SQLite::OPEN_READONLY);
        if (auto digests = CatalogueDigests::of(db.getHandle()))
            keepDigests(documents, tag, digests.value());
    } catch (const std::exception&) {
        // Without them the next delta reads every row.
    }
}

// Applies a downloaded delta from the catalogue held to `target` to a copy of it; the copy replaces it
// only once its rows are the published ones. Nothing when the whole file must be fetched instead.
std::optional<DownloadOutcome> settleDelta(const fs::path& received, const fs::path& documents, const std::string& held,
                                           const std::string& target, std::uint64_t number)
{
    fs::path file = documents / kSeedDatabaseFile;
    auto bytes = readTextFile(received);
    if (!bytes)
        return std::nullopt;
    auto delta = decodeCatalogueDelta(*bytes, kMaxDatabaseBytes);
    if (!delta || delta.value().base != held || delta.value().target != target) {
        std::cout << "catalogue delta refused: " << (delta ? "it is for another catalogue" : delta.error()) << "\n";
        return std::nullopt;
    }
    auto& newest = g_newestInPlace[file];
    if (number < newest || heldContentTag(documents) != held)
        return DownloadOutcome::Unchanged;
    fs::path applied = received;
    applied += ".applied";
    auto digests = applyCatalogueDelta(file, delta.value(), applied, heldDigests(documents, held));
    if (!digests) {
        std::cout << "catalogue delta refused: " << digests.error() << "\n";
        return std::nullopt;
    }
    if (!putInPlace(applied, documents, "\"" + target + "\"", target)) {
        std::error_code error;
        fs::remove(applied, error);
        return std::nullopt;
    }
    keepDigests(documents, target, digests.value());
    newest = number;
    return DownloadOutcome::Replaced;
}

DownloadOutcome settle(const HttpResponse& response, const fs::path& received, const fs::path& documents, bool sentTag,
                       std::uint64_t number)
{
    if (response.isError)
        return DownloadOutcome::NoAnswer;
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
    auto contentTag = sha256OfFile(received);
    if (!putInPlace(received, documents, findHeader(response.headers, "ETag"), contentTag))
        return DownloadOutcome::KeptPrevious;
    if (contentTag)
        keepDigestsOf(documents, *contentTag);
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

fs::path databaseDigestsFile(const fs::path& documents)
{
    auto file = documents / kSeedDatabaseFile;
    file += ".digests";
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

// The whole file, or 304 when the copy held is current.
RequestId fetchWholeDatabase(Transport& transport, Owner& owner, const std::string& base, const fs::path& documents,
                             std::int64_t unixSeconds, DatabaseDone done)
{
    auto number = ++g_databaseDownloads;
    fs::path received = receivedName(documents, number);
    HttpRequest request{HttpRequest::Method::Get, databaseUrl(base, unixSeconds)};
    request.acceptGzip = true;
    request.maxBytes = kMaxDatabaseBytes;
    auto tag = heldTag(documents, databaseTagFile(documents));
    auto contentTag = heldContentTag(documents);
    // Both tags, when they differ: the validator a plain web server gave, and the catalogue's own tag.
    std::string tags = tag.value_or("");
    if (contentTag && tags.find(*contentTag) == std::string::npos)
        tags += (tags.empty() ? "\"" : ", \"") + *contentTag + "\"";
    if (!tags.empty())
        request.headers.push_back({"If-None-Match", tags});
    return transport.download(
        owner, std::move(request), received,
        [documents, received, number, sentTag = !tags.empty(), done = std::move(done)](const HttpResponse& response) {
            auto outcome = settle(response, received, documents, sentTag, number);
            std::error_code error;
            fs::remove(received, error);
            if (done)
                done(outcome);
        });
}

// The delta from the catalogue held to `target`, under its content-addressed name; anything but a delta
// that applies and gives the published rows is followed by the whole file.
void fetchDelta(Transport& transport, Owner& owner, const std::string& base, const fs::path& documents,
                std::int64_t unixSeconds, const std::string& held, const std::string& target, DatabaseDone done)
{
    auto number = ++g_databaseDownloads;
    fs::path received = receivedName(documents, number);
    // No cache buster: the name says what it holds, so any cache may keep it.
    HttpRequest request{HttpRequest::Method::Get, base + catalogueDeltaPath(held, target)};
    request.maxBytes = kMaxDatabaseBytes;
    transport.download(owner, std::move(request), received,
                       [&transport, &owner, base, documents, received, number, unixSeconds, held, target,
                        done = std::move(done)](const HttpResponse& response) mutable {
                           std::optional<DownloadOutcome> outcome;
                           if (!response.isError && response.status == 200)
                               outcome = settleDelta(received, documents, held, target, number);
                           std::error_code error;
                           fs::remove(received, error);
                           if (!outcome) {
                               // The held copy is untouched; this download ends with the whole file.
                               fetchWholeDatabase(transport, owner, base, documents, unixSeconds, std::move(done));
                               return;
                           }
                           if (done)
                               done(*outcome);
                       });
}

RequestId fetchDatabase(Transport& transport, Owner& owner, std::string base, const fs::path& documents,
                        std::int64_t unixSeconds, DatabaseDone done)
{
    auto held = heldContentTag(documents);
    if (!held)
        return fetchWholeDatabase(transport, owner, base, documents, unixSeconds, std::move(done));
    // First the current catalogue's tag, a few bytes, which names the delta from the one held.
    HttpRequest request{HttpRequest::Method::Get, withCacheBuster(base + std::string(kCatalogueTagPath), unixSeconds)};
    request.maxBytes = kMaxTagBytes;
    return transport.send(owner, std::move(request),
                          [&transport, &owner, base, documents, unixSeconds, held = *held,
                           done = std::move(done)](const HttpResponse& response) mutable {
                              std::string_view current = response.body;
                              while (current.ends_with('\n'))
                                  current.remove_suffix(1);
                              if (response.isError || response.status != 200 || !isSha256Hex(current)) {
                                  // A server that does not publish the tag, or answers it with something
                                  // else: the whole file, or 304, which also tells a network that is down.
                                  fetchWholeDatabase(transport, owner, base, documents, unixSeconds, std::move(done));
                                  return;
                              }
                              if (current == held) {
                                  if (done)
                                      done(DownloadOutcome::Unchanged);
                                  return;
                              }
                              fetchDelta(transport, owner, base, documents, unixSeconds, held, std::string(current),
                                         std::move(done));
                          });
}

} // namespace

RequestId downloadDatabase(Transport& transport, Owner& owner, std::string_view base, const fs::path& documents,
                           std::int64_t unixSeconds, DatabaseDone done)
{
    return fetchDatabase(transport, owner, std::string(base), documents, unixSeconds, std::move(done));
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
