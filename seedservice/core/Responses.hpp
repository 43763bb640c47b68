#pragma once

#include "seedservice/core/Request.hpp"

#include <string>

namespace seedservice {

inline constexpr const char* kPlainText = "text/plain; charset=utf-8";
inline constexpr const char* kJson = "application/json; charset=utf-8";

inline Response textResponse(std::string body, int status = 200) { return {status, kPlainText, std::move(body)}; }

inline Response jsonResponse(std::string body) { return {200, kJson, std::move(body)}; }

// Asked on an event loop for an answer that has to be worked out first (see onEventLoopThread).
inline Response buildOffLoop()
{
    Response later;
    later.buildOffLoop = true;
    return later;
}

// A refused request: the status and a one-line reason.
inline Response refuse(int status, std::string reason) { return {status, kPlainText, std::move(reason) + "\n"}; }

// 405, naming the methods the path takes.
inline Response notAllowed(std::string methods)
{
    Response answer = refuse(405, "method not allowed; this takes " + methods);
    answer.headers.emplace_back("Allow", std::move(methods));
    return answer;
}

} // namespace seedservice
