/*
 * Shares one byte count between threads that decode pictures. A claim waits under the mutex until
 * its bytes fit, then hands out a lease whose destructor returns them and wakes the waiting
 * claims. The budget must outlive its leases, which point back to it.
 */
#include "seedservice/pictures/PictureBudget.hpp"

namespace seedservice {

PictureBudget::PictureBudget(std::size_t maxBytes, std::chrono::milliseconds wait)
    : m_maxBytes(maxBytes)
    , m_wait(wait)
{}

PictureBudget::Lease::Lease(PictureBudget& budget, std::size_t bytes)
    : m_budget(&budget)
    , m_bytes(bytes)
{}

PictureBudget::Lease::Lease(Lease&& other) noexcept
    : m_budget(other.m_budget)
    , m_bytes(other.m_bytes)
{
    // The moved-from lease must return nothing, or the bytes would be subtracted twice.
    other.m_budget = nullptr;
}

PictureBudget::Lease::~Lease()
{
    if (m_budget)
        m_budget->release(m_bytes);
}

std::optional<PictureBudget::Lease> PictureBudget::claim(std::size_t bytes)
{
    std::unique_lock lock(m_mutex);
    // Larger than the whole budget can never fit, so it fails without waiting.
    if (bytes > m_maxBytes)
        return std::nullopt;
    ++m_waiting;
    bool fits = m_freed.wait_for(lock, m_wait, [&] { return m_held + bytes <= m_maxBytes; });
    --m_waiting;
    if (!fits)
        return std::nullopt;
    m_held += bytes;
    return Lease(*this, bytes);
}

int PictureBudget::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void PictureBudget::release(std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_freed.notify_all();
}

} // namespace seedservice
