#pragma once

#include "screens/parts/ListRow.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace wk {

class Text;

enum class Seen { No, Yes };

// What one seed row shows: the seed text, its header, its rating and whether its page was opened before.
struct SeedListEntry {
    std::string seed;
    std::string header;
    std::int64_t stars = 0;
    std::int64_t votes = 0;
    Seen seen = Seen::No;
    // The older-versions list shows the seed's game version at the left instead of the marker and stars.
    std::optional<std::string> version = std::nullopt;
};

// One seed of a list, 40 points high: the seen marker (or the version), the seed text over its small stars
// and the shortened header, an arrow at the right edge and a separator line along the bottom.
class SeedListRow : public ListRow {
public:
    static constexpr float kHeight = 40;
    static constexpr float kSeenAlpha = 0.4f;
    static constexpr float kHeaderAlpha = 0.55f;

    SeedListRow(Engine& engine, const SeedListEntry& entry, float width);

private:
    void highlightChanged(bool highlighted) override;

    Text* m_header = nullptr;
};

} // namespace wk
