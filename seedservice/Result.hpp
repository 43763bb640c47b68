#pragma once

#include <string>
#include <utility>
#include <variant>

namespace seedservice {

// The reason an operation failed, as one line fit for a log or a 400 answer.
struct Failure {
    std::string message;
};

// Marks success of an operation that has nothing to hand back.
struct Done {};

// A value or the reason there is none; the service's fallible operations return it instead of throwing.
template <class T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const std::string& error() const { return std::get<Failure>(m_state).message; }

private:
    std::variant<T, Failure> m_state;
};

using Status = Result<Done>;

} // namespace seedservice
