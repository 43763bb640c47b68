/*
 * Turns the stored versions of each platform into flat rows for the suggest form, passing each
 * entry through versionText.
 */
#include "screens/contact/VersionRows.hpp"

#include "data/Platform.hpp"

#include <algorithm>

namespace wk {

std::string versionText(std::string_view entry)
{
    constexpr std::string_view kCurrent = "Current";
    std::string text;
    bool wasCurrent = false;
    for (std::size_t at = 0; at < entry.size();) {
        if (entry.substr(at).starts_with(kCurrent)) {
            wasCurrent = true;
            at += kCurrent.size();
            continue;
        }
        if (entry[at] != ' ')
            text += entry[at];
        ++at;
    }
    // The brackets are still the last two characters here: "1.8.1 (Current)" has become "1.8.1()",
    // and erasing two gives "1.8.1". The min keeps the start position from wrapping below zero
    // when "Current" stood alone and text is empty.
    if (wasCurrent)
        text.erase(text.size() - std::min<std::size_t>(2, text.size()));
    return text;
}

std::vector<VersionRow> versionRows(const AllVersionsMap& allVersions)
{
    std::vector<VersionRow> rows;
    for (auto platform : kPlatformKeys) {
        auto entries = allVersions.find(std::string(platform));
        if (entries == allVersions.end())
            continue;
        for (const std::string& entry : entries->second)
            rows.push_back({std::string(platform), versionText(entry)});
    }
    return rows;
}

} // namespace wk
