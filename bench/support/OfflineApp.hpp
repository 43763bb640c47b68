#pragma once

#include "app/App.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "state/AppContext.hpp"

#include <filesystem>
#include <memory>

namespace wk::bench {

// The launched app, headless on the virtual clock, over a documents folder a benchmark filled. It is
// offline: the background refresh is answered "not found", so the generated database stays in place.
struct OfflineApp {
    OfflineApp(const std::filesystem::path& folder, const std::filesystem::path& documents)
        : engine(EngineConfig{ClockMode::Virtual, DisplayConfig{},
                              AssetFolders{WORLDKEYS_RESOURCE_DIR, documents, folder}})
    {
        engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
        engine.setTransport(std::make_unique<InProcessTransport>([](const HttpRequest&) {
            return HttpResponse{404, {}, false};
        }));
        AppOptions options;
        options.settings.serviceBaseUrl = "http://127.0.0.1:1/";
        options.folders = AppFolders{documents, folder, WORLDKEYS_RESOURCE_DIR};
        app = std::make_unique<App>(engine, options);
        app->launch();
        // The start-up sequence, which is not run here, takes the splash's launch picture away; left under the
        // screens it would be drawn every frame.
        if (DisplayObject* launchPicture = app->context().launchPicture.get())
            launchPicture->visible = false;
    }

    Engine engine;
    std::unique_ptr<App> app;
};

} // namespace wk::bench
