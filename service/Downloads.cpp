#include "service/Downloads.hpp"

#include "data/Platform.hpp"
#include "data/SeedDatabase.hpp"

#include <chrono>
#include <iostream>
#include <memory>

namespace wk {

namespace fs = std::filesystem;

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

RequestId downloadDatabase(Transport& transport, Owner& owner, std::string_view base, const fs::path& documents,
                           std::int64_t unixSeconds, DatabaseDone done)
{
    fs::path target = documents / kSeedDatabaseFile;
    fs::path received = target;
    received += ".download";
    return transport.download(
        owner, databaseUrl(base, unixSeconds), received,
        [target, received, done = std::move(done)](const HttpResponse& response) {
            DownloadOutcome outcome = response.isError ? DownloadOutcome::NoAnswer : DownloadOutcome::KeptPrevious;
            std::error_code error;
            if (!response.isError && response.status == 200) {
                if (Status whole = SeedDatabase::verify(received); !whole)
                    std::cout << "downloaded seed database refused: " << whole.error() << "\n";
                else if (fs::rename(received, target, error); !error)
                    outcome = DownloadOutcome::Replaced;
            }
            fs::remove(received, error);
            if (done)
                done(outcome);
        });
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
    return transport.download(owner, withCacheBuster(std::string(base) + *path, unixSeconds), documents / *name,
                              std::move(done));
}

} // namespace wk
