#pragma once

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Rect.hpp"

#include <optional>

namespace wk {

// A filled box with rounded corners (plain colour or vertical gradient) and an optional edge, for the
// panels, keys and sheets of the native controls.
class RoundedRect : public DisplayObject {
public:
    RoundedRect(float w, float h, float cornerRadius, Color fillColor = {})
        : width(w)
        , height(h)
        , radius(cornerRadius)
        , fill(fillColor)
    {
    }

    float width;
    float height;
    float radius;
    Color fill;
    std::optional<Gradient> gradient;
    std::optional<Color> strokeColor;
    float strokeWidth = 1;

    Size size() const override { return {width, height}; }
    void draw(Painter& painter, const DrawState& state) const override;
};

} // namespace wk
