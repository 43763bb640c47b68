#pragma once

#include "screens/seed/ShownSeed.hpp"
#include "service/ScriptRequests.hpp"

namespace wk {

struct AppContext;

// What the parts of a seed page (rating strip, favourite button, and the comments and sharing to come) share with the
// page: the app, the seed on show, and whether the user has left the page. From the moment a scene change away has
// started, answers that arrive touch nothing.
struct SeedPageContext {
    AppContext& app;
    const ShownSeed& seed;
    const bool& hasLeft;

    // The seed as the service's rating and comment actions name it.
    seedscript::SeedTarget target() const
    {
        return {seed.seenKey(), seed.platform, seed.row ? seed.row->version : std::string()};
    }
};

} // namespace wk
