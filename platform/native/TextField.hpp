#pragma once

#include "platform/native/EditableText.hpp"

namespace wk {

// A native one-line text field.
class TextField : public EditableText {
public:
    TextField(Engine& engine, EditableOptions options)
        : EditableText(engine, std::move(options), Lines::One)
    {}
};

} // namespace wk
