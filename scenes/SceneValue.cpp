/*
 * Picks the text for an argument by the kind its variant holds; a record shows as a fixed mark,
 * without its contents.
 */
#include "scenes/SceneValue.hpp"

#include <sstream>

namespace wk {

std::string describeSceneValue(const SceneValue& value)
{
    struct Describe {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(double number) const
        {
            // Default stream formatting keeps six significant digits, so 2.0 reads 2 and 0.1234567
            // reads 0.123457.
            std::ostringstream out;
            out << number;
            return out.str();
        }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const SceneParams&) const { return "(record)"; }
    };
    return std::visit(Describe{}, value);
}

} // namespace wk
