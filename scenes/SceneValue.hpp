#pragma once

#include <map>
#include <string>
#include <variant>

namespace wk {

// The optional parameters record handed to a screen's newScreen().
using SceneParams = std::map<std::string, std::string>;

// One loosely typed argument of the scene manager's general entry points, where the caller may leave out
// the parameters record and the manager tells the arguments apart by their kind.
using SceneValue = std::variant<std::monostate, bool, double, std::string, SceneParams>;

// Up to three such arguments, in the order the caller gave them.
struct SceneArgs {
    SceneValue first = {};
    SceneValue second = {};
    SceneValue third = {};
};

// The value as an error message shows it.
std::string describeSceneValue(const SceneValue& value);

} // namespace wk
