/*
 * Builds the native services on a borrowed engine, then brings the app up in launch(): the display
 * is fitted to the model, the splash goes on the stage, and the scene manager, the state and the
 * context follow. The context ties all of these together and is what the screens are registered
 * with, so it comes last at launch and goes first at destruction. The constructor shows nothing,
 * and context() and stagehand() may be used only after launch().
 */
#include "app/App.hpp"

#include "app/AppScreens.hpp"
#include "app/DisplayConfiguration.hpp"
#include "app/SplashPictures.hpp"
#include "data/SearchIndexer.hpp"
#include "platform/display/Image.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/native/PhotoLibrary.hpp"
#include "platform/native/PushRegistration.hpp"
#include "platform/native/SocialClient.hpp"
#include "platform/native/System.hpp"
#include "scenes/stagehand.hpp"

#include <cstdio>
#include <iostream>

namespace wk {

// Members are initialised in the order the class declares them, which this list relies on:
// m_options takes over the argument before the others read it, m_device exists before m_push asks
// for its identifier, and m_alerts before m_mail borrows it.
App::App(Engine& engine, AppOptions options)
    : m_engine(engine)
    , m_options(std::move(options))
    , m_alerts(std::make_unique<Alerts>(engine))
    , m_system(m_options.urlOpener ? std::make_unique<System>(m_options.urlOpener) : std::make_unique<System>())
    , m_device(std::make_unique<Device>(m_options.model, m_options.deviceKind, m_options.folders.documents))
    , m_push(std::make_unique<PushRegistration>(engine, m_device->identifier()))
    , m_mail(std::make_unique<MailComposer>(engine, *m_alerts, m_options.folders.documents, m_options.mail))
    , m_photos(std::make_unique<PhotoLibrary>(engine, m_options.photos.value_or(std::filesystem::path())))
    , m_social(std::make_unique<SocialClient>(engine, m_options.settings.graphUrl))
    , m_searchIndex(std::make_unique<SearchIndexer>(
          m_options.folders.documents, [poster = engine.poster(), &events = engine.events()] {
              // The event is posted rather than dispatched inside the indexer's callback. The
              // poster is captured by value but the event hub by reference, so the engine has to
              // outlive this App.
              poster.post([&events] { events.dispatch(RuntimeEvent{SearchIndexer::kBuiltEvent, {}}); });
          }))
{}

App::~App()
{
    // Screens go first: their callbacks use everything else here.
    m_context.reset();
    // Second, because the context was built from *m_stagehand; the services follow as the members
    // are destroyed.
    m_stagehand.reset();
}

void App::launch()
{
    if (m_options.deviceKind == DeviceKind::Device) {
        // setvbuf covers C stdio and unitbuf makes std::cout flush after each output, so both
        // kinds of line appear at once.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::cout.setf(std::ios::unitbuf);
    }
    float offset = stageOffsetFor(m_options.model);
    // The display and the stage get the same offset, -20 on a Kindle Fire and 0 elsewhere; change
    // them together.
    m_engine.display().stageOffsetY = offset;
    m_engine.stage().y = offset;
    m_engine.display().statusBar = statusBarFor(m_options.model);

    showSplash();

    // m_scenes is still empty here and is filled at the end of launch(), before start-up asks for
    // the first scene.
    m_stagehand = std::make_unique<Stagehand>(m_engine, *m_alerts, m_scenes, m_state.organizeImages,
                                              StagehandOptions{true, m_options.console, [this] { m_engine.quit(1); }});

    // Assigned in place, so m_state keeps its address; the identifier is set afterwards because
    // the assignment clears it.
    m_state = AppState{};
    m_state.udid = m_device->identifier();

    // Needs the scene manager, which it dereferences, and the launch picture that showSplash() has
    // stored.
    m_context.emplace(AppContext{m_engine, m_state, *m_stagehand, *m_alerts, *m_system, *m_device, *m_push, *m_mail,
                                 *m_photos, *m_social, m_options.settings, m_options.folders, m_launchPicture,
                                 m_backgroundWork, *m_searchIndex});
    registerAppScreens(m_scenes, *m_context);
}

void App::showSplash()
{
    Group& stage = m_engine.stage();
    float w = m_engine.display().contentWidth;
    float h = m_engine.display().contentHeight;

    auto& background = stage.add<Image>(m_engine.images(), ImageSource{kAppBackgroundPicture}, Size{w, h});
    background.setAnchor(0.5f, 0.5f);
    background.setPosition(w / 2, h / 2);
    background.alpha = kAppBackgroundAlpha;

    // The launch picture, just under the status bar, with the app's name in its calm lower band.
    auto& launch = stage.add<Group>();
    // With a height of 480 the picture is 460 high and centred on 250, so it spans 20 to 480 and
    // leaves the status bar's 20 points free.
    auto& picture = launch.add<Image>(m_engine.images(), ImageSource{kLaunchPicture}, Size{w, h - 20});
    picture.setAnchor(0.5f, 0.5f);
    picture.setPosition(w / 2, h / 2 + 10);
    auto& name = launch.add<Text>(m_engine.fonts(), "Worldkeys",
                                  TextStyle{FontSpec{kSystemFontBold, 30}, look::kText, 0, TextAlign::Center});
    name.setAnchor(0.5f, 0.5f);
    name.setPosition(w / 2, kLaunchNameCentreY);
    // The stage owns the group, so only a weak reference is kept; the picture and the name leave
    // together when start-up removes it.
    m_launchPicture = WeakRef<DisplayObject>(&launch);
}

} // namespace wk
