#pragma once

#include "service/Downloads.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wk {

class Owner;
class Transport;

// Screenshot n of the source is in the documents folder, under a name that stays inside it.
bool isKeptScreenshot(const std::filesystem::path& documents, const ScreenshotSource& source, int n);

// Gets screenshots 1 to `pictures` of a seed into the documents folder and reports each arrival: a file already on disk
// arrives at once, and the missing ones are all requested together, each arriving when its download ends, whether it
// succeeded or not. A name that could reach outside the documents folder is neither read nor fetched; it arrives at
// once and the gallery shows the fallback picture for it.
void fetchScreenshots(Transport& transport, Owner& owner, std::string_view base, const std::filesystem::path& documents,
                      const ScreenshotSource& source, int pictures, const std::function<void()>& arrived);

} // namespace wk
