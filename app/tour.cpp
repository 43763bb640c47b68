#include "app/tour.hpp"

#include "app/AppFolders.hpp"
#include "platform/driver/Driver.hpp"

#include <iostream>

namespace wk {
namespace {

constexpr const char* kTourScript = R"(# The app's screens, one shot each.
wait 500
shot 01-splash.png
)";

} // namespace

int runTour(Engine& engine, const std::filesystem::path& folder)
{
    if (auto made = ensureFolder(folder); !made) {
        std::cerr << "worldkeys: " << made.error() << '\n';
        return Driver::kUnreadable;
    }
    auto script = Driver::parseText(kTourScript, "tour");
    if (!script) {
        std::cerr << "worldkeys: " << script.error() << '\n';
        return Driver::kUnreadable;
    }
    DriverOptions options;
    options.outputFolder = folder;
    return Driver(engine, options).run(script.value());
}

} // namespace wk
