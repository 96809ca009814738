#pragma once

#include <stdexcept>
#include <string>

namespace fernhollow {

// Base of every failure that stops the work. Messages are the ones the user sees.
class FernhollowException : public std::runtime_error {
public:
    explicit FernhollowException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace fernhollow
