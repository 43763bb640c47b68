/*
 * Checks the documents folder for each of a seed's screenshots and starts a download for those not
 * found there, reporting every outcome through one callback.
 */
#include "screens/seed/ScreenshotFetch.hpp"

#include "platform/net/Transport.hpp"

namespace wk {

bool isKeptScreenshot(const std::filesystem::path& documents, const ScreenshotSource& source, int n)
{
    auto name = screenshotFileName(source, n);
    std::error_code error;
    // With an error code, exists does not throw; a failed check counts as not kept, and the
    // picture is fetched.
    return name && std::filesystem::exists(documents / *name, error);
}

void fetchScreenshots(Transport& transport, Owner& owner, std::string_view base, const std::filesystem::path& documents,
                      const ScreenshotSource& source, int pictures, const std::function<void()>& arrived)
{
    std::int64_t now = currentUnixSeconds();
    for (int n = 1; n <= pictures; ++n) {
        if (isKeptScreenshot(documents, source, n)) {
            arrived();
            continue;
        }
        // The callback captures a copy of `arrived`, since the answer may come after this function
        // has returned.
        auto started = downloadScreenshot(transport, owner, base, documents, source, n, now,
                                          [arrived](const HttpResponse&) { arrived(); });
        // An unsafe name is never fetched: it arrives at once.
        if (!started)
            arrived();
    }
}

} // namespace wk
