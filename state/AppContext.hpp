#pragma once

#include "platform/core/Lifetime.hpp"
#include "state/AppFolders.hpp"
#include "state/AppSettings.hpp"

namespace wk {

class Alerts;
class Device;
class DisplayObject;
class Engine;
class MailComposer;
class PhotoLibrary;
class PushRegistration;
class SearchIndexer;
class SocialClient;
class Stagehand;
class System;
struct AppState;

// Everything a screen is built from: the engine, the shared state, the scene manager, the native services,
// the build's settings and the app's folders. Screens keep nothing else.
struct AppContext {
    Engine& engine;
    AppState& state;
    Stagehand& stagehand;
    Alerts& alerts;
    System& system;
    Device& device;
    PushRegistration& push;
    MailComposer& mail;
    PhotoLibrary& photos;
    SocialClient& social;
    const AppSettings& settings;
    const AppFolders& folders;
    // The splash's launch picture until the start-up sequence removes it.
    WeakRef<DisplayObject> launchPicture;
    // Owner of work that outlives the screen that started it but not the app, such as the background
    // database download.
    Owner& backgroundWork;
    // Keeps the search index in step with each catalogue that arrives.
    SearchIndexer& searchIndex;
};

} // namespace wk
