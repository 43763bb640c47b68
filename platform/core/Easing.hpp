#pragma once

namespace wk {

// The curves a transition can follow; each maps progress t in [0, 1] to [0, 1].
enum class Easing { Linear, InOutQuad, OutQuad, InExpo, OutExpo, InOutExpo };

float ease(Easing easing, float t);

} // namespace wk
