#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace seedservice {

// Values that are costly to work out, each built by one caller while the others asking for the same
// key at the same generation wait for it, so a list nobody kept yet is read from the database once
// instead of once by every client that came for it at the same moment.
template<typename Value>
class PgSingleFlight {
public:
    using Build = std::function<std::shared_ptr<const Value>()>;

    // The value of key at generation, built by build here or by another caller's build meanwhile. Should
    // the other build fail, this caller builds its own, so the failure is told to the one who met it.
    std::shared_ptr<const Value> once(const std::string& key, int64_t generation, const Build& build)
    {
        FlightKey flightKey{key, generation};
        std::unique_lock lock(m_mutex);
        if (auto found = m_flights.find(flightKey); found != m_flights.end()) {
            std::shared_ptr<Flight> flight = found->second;
            m_landed.wait(lock, [&] { return flight->landed; });
            if (flight->value)
                return flight->value;
            lock.unlock();
            return build();
        }
        auto flight = std::make_shared<Flight>();
        m_flights[flightKey] = flight;
        lock.unlock();
        std::shared_ptr<const Value> value;
        try {
            value = build();
        } catch (...) {
            land(flightKey, flight, nullptr);
            throw;
        }
        land(flightKey, flight, value);
        return value;
    }

private:
    // Each generation flies on its own, so a newer one never hides an older build from its waiters.
    using FlightKey = std::pair<std::string, int64_t>;
    struct Flight {
        bool landed = false;
        std::shared_ptr<const Value> value;
    };

    void land(const FlightKey& key, const std::shared_ptr<Flight>& flight, std::shared_ptr<const Value> value)
    {
        {
            std::lock_guard lock(m_mutex);
            flight->value = std::move(value);
            flight->landed = true;
            if (auto found = m_flights.find(key); found != m_flights.end() && found->second == flight)
                m_flights.erase(found);
        }
        m_landed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_landed;
    std::map<FlightKey, std::shared_ptr<Flight>> m_flights;
};

} // namespace seedservice
