#pragma once

#include "seedservice/core/Request.hpp"

#include <optional>

namespace seedservice {

class Store;

// The web form of a seed's link, /s/PLATFORM/ID (an approved upload's: /u/PLATFORM/ID): a small page with
// the seed's title, seed string and first screenshot, the og: tags chat programs read for a preview, and a
// button to the app's own link. A seed that is not there answers 404; none for any other path.
std::optional<Response> sharePage(Store& store, const Request& request);

} // namespace seedservice
