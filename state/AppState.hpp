#pragma once

#include "data/Platform.hpp"
#include "data/Versions.hpp"
#include "scenes/SceneName.hpp"
#include "state/PageEntry.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wk {

inline constexpr std::size_t kCategorySlots = 29;

// Scroll offsets and sort entries keyed by platform key, with an entry for each platform.
template<typename T>
std::map<std::string, T> perPlatform(const T& value)
{
    std::map<std::string, T> map;
    for (auto key : kPlatformKeys)
        map.emplace(std::string(key), value);
    return map;
}

// A platform's entry of such a map, or `fallback` when it has none.
template<typename T>
T valueOr(const std::map<std::string, T>& map, const std::string& key, T fallback)
{
    auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

// The process-wide record through which screens hand state to each other. Never stored: every run starts
// from these values. Screens read what they need when they are built and write what the next screen needs
// just before they change scene.
struct AppState {
    std::string platform = "PC";
    SceneName scene = kNoScene;
    SceneName prevScene = kNoScene;
    // 1-based position in pageTable of the seed on show; 0 = none.
    int which = 0;
    std::vector<PageEntry> pageTable;
    std::map<std::string, float> listPos = perPlatform(0.0f);
    int startp = 0;
    // Rows a list loads on entry; 0 = its default page size.
    int popp = 0;
    std::string order = "id DESC";
    std::map<std::string, std::string> cat = perPlatform(std::string("new"));
    std::array<std::string, kCategorySlots> selectedCategories{};
    std::map<std::string, std::int64_t> numrows;
    VersionMap versions;
    AllVersionsMap allVersions;
    std::string udid;
    // Pictures off: while true, no screenshots are fetched or shown.
    bool stat = true;
    // The service has answered the status this run; until then stat is true for want of an answer (offline
    // at start-up, or opened by the fallback), and a favourite's page shows the screenshots it keeps.
    bool statAnswered = false;
    bool organizeImages = false;
    bool isDownloading = false;
    int images = 0;
    std::string imgKind;
    bool doDownload = true;
    std::optional<std::string> pushtoken;
    std::optional<SceneName> catPrevScene;
    std::optional<SceneName> morePrevScene;
    std::optional<float> listPosFav;
    // Where the search was when a result was opened, so that back returns to the same results.
    std::string searchText;
    float listPosSearch = 0;
    int searchRows = 0;
    // What the user-uploads list's search field held when an upload was opened.
    std::string uploadsSearchText;
};

} // namespace wk
