/*
 * Return types for operations that can fail: the caller tests ok() first, then reads the value or
 * the message. Result keeps one of the two in a variant and tells them apart by index, while
 * Status has only a message and counts an empty one as success.
 */
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace wk {

// The outcome of an operation that can fail: a value, or a one-line message saying what went wrong.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {}

    static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        // With asserts compiled out, std::get throws std::bad_variant_access on a failed Result.
        assert(ok());
        return std::get<0>(m_state);
    }
    T& value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    const std::string& error() const
    {
        assert(!ok());
        return std::get<1>(m_state).message;
    }

private:
    // Its own type, so that a message and a value stay apart even when T is std::string.
    struct Failure {
        std::string message;
    };
    explicit Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {}

    std::variant<T, Failure> m_state;
};

// Success or a message, for operations that produce nothing.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return m_error.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }

private:
    Status() = default;
    // An empty message would read as success in ok(), so it becomes "failed".
    explicit Status(std::string message)
        : m_error(message.empty() ? std::string("failed") : std::move(message))
    {}

    std::string m_error;
};

} // namespace wk
