/*
 * Turns the outcome of an upload into the title and text shown to the user, or into nothing when
 * the seed was stored. Outcomes without wording of their own share one general message at the end.
 */
#include "screens/contact/UploadProblems.hpp"

namespace wk {

namespace {

constexpr const char* kFailed = "Upload failed";

struct FieldWords {
    const protocol::UploadField* field;
    const char* title;
    const char* value;
};

// Keyed by the address of the protocol's own field objects, so a lookup must pass a reference to
// one of those; a copy with equal contents would not match.
const FieldWords kFieldWords[] = {
    {&protocol::kUploadName, "Name too long", "your name"},
    {&protocol::kUploadSeed, "Seed too long", "the seed id"},
    {&protocol::kUploadDescription, "Description too long", "the description"},
};

} // namespace

UploadProblem tooLong(const protocol::UploadField& field)
{
    for (const FieldWords& words : kFieldWords) {
        if (words.field == &field)
            return {words.title,
                    std::string("Please shorten ") + words.value + " to at most " + std::to_string(field.maxBytes) +
                        " characters"};
    }
    // Reached for a field that has no row in the table, so the message names neither the field nor
    // a limit.
    return {kFailed, "One of the fields is too long. Please shorten it and try again."};
}

std::optional<UploadProblem> uploadProblem(const seedscript::UploadOutcome& outcome)
{
    using Kind = seedscript::UploadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stored: return std::nullopt;
    case Kind::NoAnswer:
        // The seed never reached the service.
        return UploadProblem{kFailed,
                             "The seed could not be sent. Please check your internet connection and try again."};
    case Kind::DeviceQueueFull:
        return UploadProblem{"Waiting for review",
                             "You already have " + std::to_string(protocol::kMaxWaitingUploadsPerDevice) +
                                 " seeds waiting for review. You can send another one once they have been reviewed."};
    case Kind::ServiceBusy:
        return UploadProblem{kFailed, "The service is busy just now. Please try again in a few minutes."};
    case Kind::TooLong:
        if (outcome.field)
            return tooLong(*outcome.field);
        // Without a known field there is no limit to quote, so this case leaves the switch and
        // gets the general message, as Failed does.
        break;
    case Kind::Failed: break;
    }
    return UploadProblem{kFailed, "The seed could not be uploaded. Please try again later."};
}

} // namespace wk
