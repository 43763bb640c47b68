#include "seedservice/http/ConnectionDeadlines.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Two connected sockets: the server's end, which is watched, and the client's, which sees it shut.
struct SocketPair {
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0); }
    ~SocketPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int server() const { return ends[0]; }

    // Whether the client has seen the server's end shut: the end of the stream.
    bool shut() const
    {
        char byte;
        return ::recv(ends[1], &byte, 1, MSG_DONTWAIT) == 0;
    }

    bool shutWithin(std::chrono::milliseconds within) const
    {
        pollfd readable{ends[1], POLLIN, 0};
        return ::poll(&readable, 1, static_cast<int>(within.count())) == 1 && shut();
    }

    std::array<int, 2> ends{-1, -1};
};

} // namespace

TEST(ConnectionDeadlinesTest, ASocketPastItsDeadlineIsShutHoweverBusyAndNoOtherIs)
{
    seedservice::ConnectionDeadlines deadlines(10ms);
    SocketPair later;
    SocketPair cleared;
    SocketPair due;
    deadlines.watch(later.server())->closeBy(Clock::now() + 1h);
    auto* clearedWatch = deadlines.watch(cleared.server());
    clearedWatch->closeBy(Clock::now() - 1s);
    clearedWatch->noDeadline();
    auto* dueWatch = deadlines.watch(due.server());
    // The client keeps sending: activity does not move a deadline, only the server does.
    ASSERT_EQ(::send(due.ends[1], "x", 1, MSG_NOSIGNAL), 1);
    dueWatch->closeBy(Clock::now());

    EXPECT_TRUE(due.shutWithin(10s));
    // The pass that shut it looked at the other two as well.
    EXPECT_FALSE(later.shut());
    EXPECT_FALSE(cleared.shut());
}
