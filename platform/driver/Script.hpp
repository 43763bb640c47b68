#pragma once

#include "platform/display/Geometry.hpp"
#include "platform/display/Input.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace wk {

enum class CommandKind {
    TapText,
    TapPoint,
    Drag,
    Type,
    PressKey,
    Wait,
    UntilText,
    UntilIdle,
    ExpectText,
    ExpectNoText,
    ExpectOrder,
    DragUntil,
    AlertPress,
    Shot,
};

// One line of a driver script, parsed. Only the fields its kind uses are set.
struct Command {
    CommandKind kind = CommandKind::Wait;
    int line = 0;
    std::string source; // the line as written, for messages
    std::vector<std::string> texts; // quoted arguments
    Point from; // tap point, or drag start
    Point to;
    double ms = 0;
    int repeat = 0;
    Key key = Key::Other;
    std::string file;
};

struct Script {
    std::string name; // the file, as messages name it
    // Where relative shot files go unless the driver has an output folder.
    std::filesystem::path folder;
    std::vector<Command> commands;
};

} // namespace wk
