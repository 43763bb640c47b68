/*
 * Starts the seed database download with the app's own transport, folders and background work, and
 * brings the search index up to date afterwards.
 */
#include "screens/parts/DatabaseRefresh.hpp"

#include "data/SearchIndexer.hpp"
#include "platform/engine/Engine.hpp"
#include "service/Downloads.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

namespace wk {

void refreshSeedDatabase(AppContext& context)
{
    startDatabaseDownload(context.engine.transport(), context.backgroundWork, context.settings.filesBaseUrl,
                          context.folders.documents, currentUnixSeconds(), context.state.isDownloading,
                          [&index = context.searchIndex](DownloadOutcome outcome) {
                              // Only a replaced file makes the index stale; after another outcome
                              // it still matches the database.
                              if (outcome == DownloadOutcome::Replaced)
                                  index.refresh();
                          });
}

} // namespace wk
