/*
 * Keeps a per-thread flag that starts false and, once set, stays set.
 */
#include "seedservice/core/EventLoopThread.hpp"

namespace seedservice {
namespace {

thread_local bool t_eventLoop = false;

} // namespace

void markEventLoopThread() { t_eventLoop = true; }

bool onEventLoopThread() { return t_eventLoop; }

} // namespace seedservice
