#pragma once

#include "data/Versions.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace wk {

// One row of the suggest form's version list: the platform it belongs to and the version as sent.
struct VersionRow {
    std::string platform;
    std::string version;

    std::string label() const { return platform + " " + version; }
};

// A version entry as the form shows and sends it: every "Current" and every space removed, and for an
// entry that held "Current" the two brackets around it dropped too ("1.8.1 (Current)" gives "1.8.1").
std::string versionText(std::string_view entry);

// One row per entry of every platform, PC first, then iOS, then Xbox, each in its stored order.
std::vector<VersionRow> versionRows(const AllVersionsMap& allVersions);

} // namespace wk
