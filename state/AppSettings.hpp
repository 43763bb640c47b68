#pragma once

#include <optional>
#include <string>

namespace wk {

// The settings of the build, fixed at build time, with the desktop app's command-line overrides applied.
struct AppSettings {
    std::string serviceBaseUrl;
    std::string connectivityProbeUrl;
    std::string storePageUrl;
    std::string storeReviewUrl;
    std::string supportEmail;
    std::string socialPageUrl;
    std::string makerSocialUrl;
    std::string sharePictureUrl;
    std::string socialAppId;
    // The social network's graph address that the social client posts to.
    std::string graphUrl;
    // Where the plain files (db.sqlite, its deltas, the screenshots) are fetched from: the service
    // itself, or a web server or CDN that serves the folder the service publishes.
    std::string filesBaseUrl;
};

struct SettingsOverrides {
    std::optional<std::string> service;
    std::optional<std::string> probe;
    std::optional<std::string> graph;
    std::optional<std::string> files;
};

// The values compiled into this build; addresses left empty there are still to be derived.
AppSettings buildSettings();

// Applies the overrides and derives every address left empty from the service address: the probe is the
// service + "ping", the app's pages lie under "app/", the graph under "graph/", the files at the service. A new service address also
// moves the probe, unless a probe address is given too.
AppSettings resolveSettings(AppSettings build, const SettingsOverrides& overrides);

} // namespace wk
