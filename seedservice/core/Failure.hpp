#pragma once

#include "platform/core/Result.hpp"

#include <string>

namespace seedservice {

using wk::Result;
using wk::Status;

// A failure that takes the result type of the function returning it, so a store operation can say
// `return Failure{"unknown platform"};` whatever it would have handed back.
struct Failure {
    std::string message;

    template<typename T>
    operator Result<T>() const
    {
        return Result<T>::failure(message);
    }
    operator Status() const { return Status::failure(message); }
};

// A change's outcome as a status: whether it changed anything is not asked.
inline Status statusOf(const Result<bool>& outcome)
{
    return outcome ? Status::success() : Status::failure(outcome.error());
}

} // namespace seedservice
