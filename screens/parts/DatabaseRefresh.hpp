#pragma once

namespace wk {

struct AppContext;

// The list screens' background download of the seed database, for the next time a list is built. One
// runs at a time among them (`isDownloading`); the download belongs to the app, not to the screen that
// started it, so leaving the screen neither cuts it off nor leaves `isDownloading` set.
void refreshSeedDatabase(AppContext& context);

} // namespace wk
