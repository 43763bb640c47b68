/*
 * Turns the compiled-in settings and the command-line overrides into the final addresses.
 * Overrides go in first and empty addresses are derived last, so a derived address follows the
 * service address finally chosen.
 */
#include "state/AppSettings.hpp"

#include "state/BuildSettings.hpp"

namespace wk {
namespace {

std::string withTrailingSlash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

void deriveIfEmpty(std::string& value, const std::string& base, const char* path)
{
    if (value.empty())
        value = base + path;
}

} // namespace

AppSettings buildSettings()
{
    namespace b = buildsettings;
    // The values are matched to the fields by position, so their order must be that of
    // AppSettings. The last one, filesBaseUrl, starts empty and is derived.
    return AppSettings{b::kServiceBaseUrl,
                       b::kConnectivityProbeUrl,
                       b::kStorePageUrl,
                       b::kStoreReviewUrl,
                       b::kSupportEmail,
                       b::kSocialPageUrl,
                       b::kMakerSocialUrl,
                       b::kSharePictureUrl,
                       b::kSocialAppId,
                       b::kGraphUrl,
                       ""};
}

AppSettings resolveSettings(AppSettings settings, const SettingsOverrides& overrides)
{
    if (overrides.service) {
        settings.serviceBaseUrl = *overrides.service;
        // Cleared before the probe override is read, so a given probe address survives and
        // otherwise "ping" is derived from the new service.
        settings.connectivityProbeUrl.clear();
    }
    settings.serviceBaseUrl = withTrailingSlash(settings.serviceBaseUrl);
    if (overrides.probe)
        settings.connectivityProbeUrl = *overrides.probe;
    if (overrides.graph)
        settings.graphUrl = *overrides.graph;
    if (overrides.files)
        settings.filesBaseUrl = withTrailingSlash(*overrides.files);

    const std::string& base = settings.serviceBaseUrl;
    deriveIfEmpty(settings.connectivityProbeUrl, base, "ping");
    deriveIfEmpty(settings.storePageUrl, base, "app/store");
    deriveIfEmpty(settings.storeReviewUrl, base, "app/review");
    deriveIfEmpty(settings.socialPageUrl, base, "app/facebook");
    deriveIfEmpty(settings.makerSocialUrl, base, "app/maker");
    deriveIfEmpty(settings.sharePictureUrl, base, "app/share.jpg");
    deriveIfEmpty(settings.graphUrl, base, "graph/");
    // An empty path makes this the service address itself.
    deriveIfEmpty(settings.filesBaseUrl, base, "");
    return settings;
}

} // namespace wk
