#pragma once

#include <map>
#include <memory>
#include <string>

namespace wk {

class DisplayObject;

// The optional parameters record handed to a screen's newScreen().
using SceneParams = std::map<std::string, std::string>;

// A screen module: the object a scene name loads. The module object is the screen's module-level state;
// the scene manager destroys it when the module is discarded, so a module loaded afresh starts clean.
class SceneModule {
public:
    virtual ~SceneModule() = default;

    // Builds the screen and returns its display group (anything but a Group is refused).
    virtual std::unique_ptr<DisplayObject> newScreen(const SceneParams& params) = 0;
    // Called when the module is discarded.
    virtual void clean() {}
};

} // namespace wk
