#include "platform/core/Easing.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace wk {
namespace {

float linear(float t) { return t; }

float inOutQuad(float t) { return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }

float outQuad(float t) { return 1 - (1 - t) * (1 - t); }

// The exponential curves are pinned to exactly 0 and 1 at the ends, where the plain formula is off by 2^-10.
float inExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }

float outExpo(float t) { return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t); }

float inOutExpo(float t)
{
    if (t <= 0 || t >= 1)
        return t <= 0 ? 0 : 1;
    return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
}

constexpr std::array kCurves{linear, inOutQuad, outQuad, inExpo, outExpo, inOutExpo};

} // namespace

float ease(Easing easing, float t) { return kCurves[static_cast<std::size_t>(easing)](std::clamp(t, 0.0f, 1.0f)); }

} // namespace wk
