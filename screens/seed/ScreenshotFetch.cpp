#include "screens/seed/ScreenshotFetch.hpp"

#include "platform/net/Transport.hpp"

namespace wk {

void fetchScreenshots(Transport& transport, Owner& owner, std::string_view base, const std::filesystem::path& documents,
                      const ScreenshotSource& source, int pictures, const std::function<void()>& arrived)
{
    std::int64_t now = currentUnixSeconds();
    for (int n = 1; n <= pictures; ++n) {
        auto name = screenshotFileName(source, n);
        std::error_code error;
        if (!name || std::filesystem::exists(documents / *name, error)) {
            arrived();
            continue;
        }
        auto started = downloadScreenshot(transport, owner, base, documents, source, n, now,
                                          [arrived](const HttpResponse&) { arrived(); });
        if (!started)
            arrived();
    }
}

} // namespace wk
