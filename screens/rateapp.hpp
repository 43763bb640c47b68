#pragma once

#include "platform/native/Alerts.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace wk {

class System;

// The store-rating prompt: counts the showings of the featured list in "hasRated.txt" and asks for a
// rating at the tenth, and once more sixty showings after a "Nope". A missing file, or one in no form
// this module writes, is left alone and never prompts. Gives the prompt's alert, bound to `owner`, when it
// showed one.
std::optional<AlertId> checkHasRated(Owner& owner, const std::filesystem::path& documents, Alerts& alerts,
                                     System& system, const std::string& storeReviewUrl);

} // namespace wk
