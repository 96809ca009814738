#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A placeholder that could not be resolved (or whose value cannot be inserted where it stands).
// Its text form is the message itself.
class TaskVariableResolutionException : public FernhollowException {
public:
    explicit TaskVariableResolutionException(const std::string& message) : FernhollowException(message) {}
    std::string message() const { return what(); }
    std::string toString() const { return what(); }
};

}  // namespace fernhollow
