/*
 * Repeats a GET request until a response without an error arrives, then hands that response over
 * once.
 */
#include "screens/seed/UntilAnswered.hpp"

#include "platform/engine/Engine.hpp"

#include <utility>

namespace wk {

// There is no limit on the tries. `unreachable` runs after each failed one and may be empty, while
// `answered` must be set. The engine and owner are held by reference across the waits, so both
// must outlive them.
void getUntilAnswered(Engine& engine, Owner& owner, std::string url, std::function<void()> unreachable,
                      Completion answered)
{
    // The url is copied here because the handler takes the original for the next try.
    HttpRequest request{HttpRequest::Method::Get, url, {}};
    engine.transport().send(owner, std::move(request),
                            [&engine, &owner, url = std::move(url), unreachable = std::move(unreachable),
                             answered = std::move(answered)](const HttpResponse& response) {
                                if (!response.isError) {
                                    answered(response);
                                    return;
                                }
                                if (unreachable)
                                    unreachable();
                                // Waiting under the same owner ties the pause to it just as the
                                // request is.
                                engine.timers().after(owner, kAskAgainMs,
                                                      [&engine, &owner, url, unreachable, answered] {
                                                          getUntilAnswered(engine, owner, url, unreachable, answered);
                                                      });
                            });
}

} // namespace wk
