#pragma once

namespace wk {

class SceneRegistry;
struct AppContext;

// The suggest form: a poster name, a seed, one ticked game version, a description and one to four
// screenshots, checked against the service while it is filled in and uploaded in one request.
// Registered under "contact"; it returns to the screen that opened it.
void registerContact(SceneRegistry& scenes, AppContext& context);

} // namespace wk
