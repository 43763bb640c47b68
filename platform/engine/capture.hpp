#pragma once

#include <filesystem>

namespace wk {

class DisplayObject;
class Engine;

// One object drawn alone, stretched over a w x h point picture at the display's pixel scale, saved as a
// JPEG. Uses the engine's renderer, or a headless one for this picture when the engine draws nothing
// (tests, the virtual clock). False when the picture could not be drawn or written.
bool capture(Engine& engine, const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg);

} // namespace wk
