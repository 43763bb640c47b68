#pragma once

#include "screens/parts/ListRow.hpp"

#include <string>

namespace wk {

// Whether a row waits for the service: a small spinner then turns beside its text.
enum class Busy { No, Yes };

// The row after the seed rows: "Load more", or a note such as "No seeds available yet", centred.
class ListFooterRow : public ListRow {
public:
    static constexpr float kHeight = 40;
    static constexpr float kSpinnerSize = 20;

    ListFooterRow(Engine& engine, std::string text, float width, Busy busy = Busy::No);
};

} // namespace wk
