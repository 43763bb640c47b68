#pragma once

#include "platform/display/Group.hpp"

#include <functional>
#include <string>

namespace wk {

class Engine;

// "Seed:" and the seed string in bold, the text players type into the game. A tap on it copies the seed string (onCopy
// does the copying and shows the confirmation).
class SeedStringLine : public Group {
public:
    SeedStringLine(Engine& engine, const std::string& seed, float width);

    std::function<void()> onCopy;
};

} // namespace wk
