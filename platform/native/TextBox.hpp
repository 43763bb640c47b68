#pragma once

#include "platform/native/EditableText.hpp"

namespace wk {

// A native multi-line, editable text box; its text wraps to the box and scrolls to keep the caret in view.
class TextBox : public EditableText {
public:
    TextBox(Engine& engine, EditableOptions options)
        : EditableText(engine, std::move(options), Lines::Many)
    {}
};

} // namespace wk
