#pragma once

#include "platform/display/Group.hpp"
#include "service/ScriptAnswers.hpp"

namespace wk {

class Engine;

// What the form knows about the typed seed, at the right end of the seed field: nothing, a small spinner
// while the service is asked, then "Exists" in red or "Available" in green. `right` is the x of the
// field's right end, `middle` the y of its middle, both in the parent's coordinates.
class SeedStatus : public Group {
public:
    SeedStatus(Engine& engine, float right, float middle);

    void showChecking();
    void showVerdict(seedscript::SeedExists verdict);
    void clearStatus();

private:
    Engine& m_engine;
    float m_right;
    float m_middle;
};

} // namespace wk
