#pragma once

namespace seedservice {

// Whether the calling thread is one of the server's event loops. A loop serves many connections in turn,
// so an answer it would first have to work out from the store is worked out on a reader thread instead,
// and every other connection of that loop, a write's answer among them, goes on being served meanwhile.
void markEventLoopThread();
bool onEventLoopThread();

} // namespace seedservice
