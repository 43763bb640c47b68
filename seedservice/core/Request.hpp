#pragma once

#include "seedservice/core/OpenFile.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace seedservice {

// A request and its answer as every handler sees them, whatever carried them.

// Where a request is best answered: on the event loop that read it, on the store's writer inside its
// next group, or on a worker thread (long work such as re-encoding pictures).
enum class AnswerOn { Loop, Writer, Worker };

struct Request {
    std::string method;
    // Still percent-escaped, e.g. "/seedscript.php", "/db.sqlite", "/seeds/PC/1.8/abc1.jpg".
    std::string path;
    // Raw text after '?', without the '?'; the pairs keep their order and the first key is the action.
    std::string query;
    std::string body;
    // The headers the catalogue answer depends on; empty when not sent.
    std::string ifNoneMatch = {};
    std::string acceptEncoding = {};
    std::string cookie = {};
    // The client's address as text ("127.0.0.1", "::1"); empty for in-process callers.
    std::string peer = {};
    // A-IM: the delta forms the client can take instead of the whole catalogue.
    std::string acceptIm = {};
    // As the client sent it; the share pages name their picture by it.
    std::string host = {};
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    // Answers sent straight from a file on disk carry it here instead of a body.
    std::shared_ptr<const OpenFile> file = nullptr;
    std::vector<std::pair<std::string, std::string>> headers = {};
    // No answer yet: asked on an event loop, it has to be worked out from the store first, which is done
    // by asking again on a reader thread.
    bool buildOffLoop = false;
};

} // namespace seedservice
