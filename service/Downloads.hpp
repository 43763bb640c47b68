#pragma once

#include "platform/net/Transport.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

std::int64_t currentUnixSeconds();
// Every download carries "?a=<seconds since 1970>" so that no cache hands back an older copy.
std::string withCacheBuster(std::string url, std::int64_t unixSeconds);
std::string databaseUrl(std::string_view base, std::int64_t unixSeconds);

// `imgKind`: catalogue screenshots and user-upload screenshots live in different trees and local names.
enum class ImageKind { Catalogue, UserUpload };

// What names a seed's screenshots. `date` is used for user uploads only.
struct ScreenshotSource {
    ImageKind kind = ImageKind::Catalogue;
    std::string platform;
    std::string version;
    std::string filename;
    std::string date;
};

// A filename with a path separator, a NUL or ".." never names a file: its screenshots are not fetched.
bool isSafeFilename(std::string_view filename);
// A screenshot's name in the documents folder: `imgKind` ("U-" or empty) + platform + "-" + picture + ".jpg",
// where picture is the filename followed by the picture's number; nothing when it could name another file.
std::optional<std::string> localScreenshotName(std::string_view imgKind, std::string_view platform,
                                               std::string_view picture);
// The path of screenshot n under the service base, and its name in the documents folder; nothing when
// the filename is unsafe or the platform is not a platform key.
std::optional<std::string> screenshotPath(const ScreenshotSource& source, int n);
std::optional<std::string> screenshotFileName(const ScreenshotSource& source, int n);

// NoAnswer: no HTTP answer came at all (start-up retries those); KeptPrevious: an answer came but it was
// not a whole database, so the previous copy stays.
enum class DownloadOutcome { Replaced, KeptPrevious, NoAnswer };
using DatabaseDone = std::function<void(DownloadOutcome)>;

// Fetches db.sqlite under another name and puts it in place only when it is a whole database, so an
// error answer or a cut-off body leaves the previous copy usable.
RequestId downloadDatabase(Transport& transport, Owner& owner, std::string_view base,
                           const std::filesystem::path& documents, std::int64_t unixSeconds, DatabaseDone done);
// The list screens' refresh: starts only while `isDownloading` is false, sets it, and clears it when the
// download ends in any way, cancellation by `owner` included. `isDownloading` must outlive `owner`.
// True when a download was started.
bool startDatabaseDownload(Transport& transport, Owner& owner, std::string_view base,
                           const std::filesystem::path& documents, std::int64_t unixSeconds, bool& isDownloading,
                           DatabaseDone done = {});
// Fetches screenshot n into the documents folder; a non-200 answer leaves no file. Nothing is started
// when the source cannot name a file.
std::optional<RequestId> downloadScreenshot(Transport& transport, Owner& owner, std::string_view base,
                                            const std::filesystem::path& documents, const ScreenshotSource& source,
                                            int n, std::int64_t unixSeconds, Completion done);

} // namespace wk
