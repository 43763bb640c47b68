#pragma once

#include "protocol/UploadLimits.hpp"
#include "service/ScriptAnswers.hpp"

#include <optional>
#include <string>

namespace wk {

// What the suggest form tells the user when a seed can't be sent as it stands, or the service did not take it.
struct UploadProblem {
    std::string title;
    std::string message;
};

// A typed value longer than the service takes.
UploadProblem tooLong(const protocol::UploadField& field);
// Why an upload did not end stored, in words a user can act on; nothing for a stored one.
std::optional<UploadProblem> uploadProblem(const seedscript::UploadOutcome& outcome);

} // namespace wk
