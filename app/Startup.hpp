#pragma once

namespace wk {

struct AppContext;

// The start-up sequence that follows the launch steps: connectivity probe, database download, device
// status, local files, row counts and versions, then the first screen.
void runStartup(AppContext& context);

} // namespace wk
