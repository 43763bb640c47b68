#pragma once

namespace wk {

class DisplayObject;
class Engine;

// Native controls lie in the overlay, outside the screen's group: this moves one off the screen sideways
// in step with a scene change, instead of leaving it over the incoming screen.
void slideOffWithScene(Engine& engine, DisplayObject& control, float towardsX);

} // namespace wk
