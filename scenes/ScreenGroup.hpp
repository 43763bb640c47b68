#pragma once

#include "platform/display/Group.hpp"

namespace wk {

// A screen's display group with the optional hooks the scene manager calls; a plain Group has none.
class ScreenGroup : public Group {
public:
    // After the group has been taken off the display, when the screen leaves its slot.
    virtual void clean() {}
    // Right after the group has been put into its slot.
    virtual void initVars() {}
    // Book mode: when the page becomes the current one.
    virtual void start() {}
};

} // namespace wk
