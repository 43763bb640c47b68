#pragma once

#include "RawHttp.hpp"
#include "ServiceProcess.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The devices whose vote for PC seed 2 the service answered "Vote counted" before it was killed with
// SIGKILL, which happens once at least `burst` were answered while twelve clients go on voting, so that the
// kill lands with the writer busy. Fewer than `burst` when a minute passed first.
inline std::set<std::string> votesAnsweredBeforeAKill(ServiceProcess& service, std::size_t burst)
{
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::condition_variable voted;
    std::set<std::string> answered;
    std::vector<std::thread> voters;
    for (int t = 0; t < 12; ++t) {
        voters.emplace_back([&, t] {
            RawHttp http(service.port());
            for (int v = 0; running; ++v) {
                std::string udid = "dev" + std::to_string(t) + "x" + std::to_string(v);
                auto answer = http.get("/seedscript.php?rate=4&which=2&udid=" + udid +
                                       "&platform=PC&version=1.7&prevScene=featured");
                if (!answer)
                    return;
                if (answer->body == "Vote counted") {
                    std::lock_guard lock(mutex);
                    answered.insert(udid);
                    voted.notify_all();
                }
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        voted.wait_for(lock, std::chrono::seconds(60), [&] { return answered.size() >= burst; });
    }
    service.stop(SIGKILL);
    running = false;
    for (auto& voter : voters)
        voter.join();
    return answered;
}
