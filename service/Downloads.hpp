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

// Downloaded files are outside input; past these sizes a download is refused and its part file deleted.
inline constexpr std::size_t kMaxDatabaseBytes = 256 * 1024 * 1024;
inline constexpr std::size_t kMaxScreenshotBytes = 8 * 1024 * 1024;

// Unchanged: the service says the copy held is current (304, or the current tag is its tag), or a
// download started later has already put its copy in place. NoAnswer: no whole HTTP answer came
// (start-up retries those). KeptPrevious: an answer came but it was not a usable database, so the
// previous copy stays.
enum class DownloadOutcome { Replaced, Unchanged, KeptPrevious, NoAnswer };
using DatabaseDone = std::function<void(DownloadOutcome)>;
// The device holds the service's current catalogue after this download.
inline bool holdsCurrentDatabase(DownloadOutcome outcome)
{
    return outcome == DownloadOutcome::Replaced || outcome == DownloadOutcome::Unchanged;
}

// Beside db.sqlite: the ETag the service gave the copy in place, sent back so an unchanged catalogue is
// not sent again.
std::filesystem::path databaseTagFile(const std::filesystem::path& documents);
// Beside db.sqlite: the SHA-256 of the catalogue it holds, as the service tags it, which names the delta
// that brings it up to date.
std::filesystem::path databaseContentTagFile(const std::filesystem::path& documents);
// Beside db.sqlite: the content tag and the range digests (CatalogueDigests) of the catalogue it holds, so
// a delta is checked by reading again only the rows it changes.
std::filesystem::path databaseDigestsFile(const std::filesystem::path& documents);
// Drops both tags, so the next download fetches the whole file rather than confirming or patching the copy.
void forgetDatabaseTags(const std::filesystem::path& documents);
// Removes what downloads cut off by the end of an earlier run left behind.
void removeLeftoverDownloads(const std::filesystem::path& documents);

// Fetches db.sqlite under a name of its own and puts it in place only when it is a whole database with
// the catalogue's tables, so an error answer, a cut-off body or a foreign file leaves the previous copy
// usable, and downloads that overlap never spoil each other. Holding a tagged catalogue, it first asks for
// the current catalogue's tag and then for the delta between the two; a delta that is missing, cannot be
// applied or gives other rows than published is followed by a request for the whole file.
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
