#include "app/Startup.hpp"

#include "app/AppContext.hpp"

namespace wk {

void runStartup(AppContext&)
{
    // Until the start-up sequence is written the app stays on its splash.
}

} // namespace wk
