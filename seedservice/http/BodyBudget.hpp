#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace seedservice {

// The request body bytes held at once by all requests. A body of announced length takes its share before
// a byte of it is read, and waits in turn while others hold too much, so many large uploads at once are
// taken one group after another instead of filling memory; a body of unknown length takes its share as
// it arrives and is refused once the budget is spent.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t maxBytes);

    enum class Claim { Granted, Waiting, Refused };
    // Takes the bytes now, or runs beforeWaiting and queues the claim; granted(true) runs once it is taken
    // for it, granted(false) if it never will be (see close). Refused: more than the whole budget, or closed.
    Claim claim(std::size_t bytes, const std::function<void()>& beforeWaiting, std::function<void(bool)> granted);
    // Takes the bytes now or not at all.
    bool tryClaim(std::size_t bytes);
    // Gives bytes back, and grants the waiting claims that now fit, in the order they came.
    void release(std::size_t bytes);
    // Refuses every waiting claim and all later ones that do not fit at once.
    void close();

private:
    struct Waiting {
        std::size_t bytes;
        std::function<void(bool)> granted;
    };

    std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::size_t m_held = 0;
    std::deque<Waiting> m_waiting;
    bool m_closed = false;
};

} // namespace seedservice
