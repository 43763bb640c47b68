#include "screens/parts/DatabaseRefresh.hpp"

#include "platform/engine/Engine.hpp"
#include "service/Downloads.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

namespace wk {

void refreshSeedDatabase(AppContext& context)
{
    startDatabaseDownload(context.engine.transport(), context.backgroundWork, context.settings.filesBaseUrl,
                          context.folders.documents, currentUnixSeconds(), context.state.isDownloading);
}

} // namespace wk
