#pragma once

#include "platform/core/Lifetime.hpp"
#include "screens/seed/ShownSeed.hpp"
#include "service/ScriptRequests.hpp"

namespace wk {

struct AppContext;

// What the parts of a seed page (rating strip, favourite button, comments, compose bar, sharing) share with the
// page: the app, the seed on show, and the page's visit. The parts bind their requests and alerts to the visit,
// which ends as soon as a scene change away starts, so an answer that arrives later touches nothing. The parts
// live as long as the page's group, which outlives its visit.
struct SeedPageContext {
    AppContext& app;
    const ShownSeed& seed;
    Owner& visit;

    // The seed as the service's rating and comment actions name it.
    seedscript::SeedTarget target() const
    {
        return {seed.seenKey(), seed.platform, seed.row ? seed.row->version : std::string()};
    }
};

} // namespace wk
