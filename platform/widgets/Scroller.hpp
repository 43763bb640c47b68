#pragma once

namespace wk {

// Marks a widget that scrolls vertically: a pressable control inside one hands it a finger that
// starts to drag up or down, so lists and pages scroll whatever the drag began on.
class Scroller {
public:
    virtual ~Scroller() = default;
};

} // namespace wk
