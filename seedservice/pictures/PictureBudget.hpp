#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace seedservice {

// The memory that all workers together may spend decoding uploaded pictures. A picture takes its share
// before it is decoded and waits a bounded time for room, so a fifth large picture waits for one of four
// to finish instead of being decoded beside them.
class PictureBudget {
public:
    // Four pictures of the largest size taken, decoded at once.
    static constexpr std::size_t kDefaultBytes = 256u << 20;
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    explicit PictureBudget(std::size_t maxBytes = kDefaultBytes, std::chrono::milliseconds wait = kDefaultWait);

    // Held while a picture decodes; gives its bytes back when it goes.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

    private:
        friend class PictureBudget;
        Lease(PictureBudget& budget, std::size_t bytes);
        PictureBudget* m_budget;
        std::size_t m_bytes;
    };

    // The bytes now, or once others have given enough back; none when they would never fit or the wait ran out.
    std::optional<Lease> claim(std::size_t bytes);
    // Claims waiting for room now.
    int waiting() const;

private:
    void release(std::size_t bytes);

    std::size_t m_maxBytes;
    std::chrono::milliseconds m_wait;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::size_t m_held = 0;
    int m_waiting = 0;
};

} // namespace seedservice
