#pragma once

#include "platform/core/Result.hpp"
#include "platform/driver/Script.hpp"

#include <string>

namespace wk {

// Reads the line-based script language: one command a line, "#" comments, quoted texts with \" and \\.
// An error names the script and the line.
Result<Script> parseScript(const std::string& text, const std::string& name);

} // namespace wk
