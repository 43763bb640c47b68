#pragma once

namespace wk {

// Where frames go: a desktop window, or only an offscreen surface (tests, scripted runs).
enum class RenderTarget { Window, Headless };

} // namespace wk
