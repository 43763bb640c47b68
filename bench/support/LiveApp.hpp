#pragma once

#include "app/App.hpp"
#include "app/DisplayConfiguration.hpp"
#include "app/StartupSequence.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/net/CurlTransport.hpp"
#include "state/AppFolders.hpp"
#include "state/AppSettings.hpp"

#include <memory>
#include <string>

namespace wk::bench {

// The app launched as a user starts it: the real clock, libcurl to a service on loopback, a 2x iPhone
// display, and its start-up sequence under way. `app` stays empty when the renderer can't be made.
struct LiveApp {
    LiveApp(const std::string& service, const AppFolders& folders, RenderTarget target = RenderTarget::Headless)
        : engine(configFor(folders))
    {
        auto renderer = makeRenderer(target, engine);
        if (!renderer)
            return;
        engine.setRenderer(std::move(renderer));
        engine.setTransport(std::make_unique<CurlTransport>());
        AppOptions options;
        options.settings = resolveSettings(buildSettings(), {service, {}, {}, {}});
        options.folders = folders;
        app = std::make_unique<App>(engine, options);
        app->launch();
        startup = runStartup(app->context());
    }

    static EngineConfig configFor(const AppFolders& folders)
    {
        EngineConfig config;
        config.clock = ClockMode::Real;
        config.display = displayConfigurationFor("iPhone", 2);
        config.folders = AssetFolders{folders.resources, folders.documents, folders.temporary};
        return config;
    }

    Engine engine;
    std::unique_ptr<App> app;
    std::unique_ptr<StartupSequence> startup;
};

} // namespace wk::bench
