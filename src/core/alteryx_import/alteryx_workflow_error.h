#pragma once

#include <stdexcept>
#include <string>

namespace fernhollow {

// A workflow file that cannot be read or parsed; the message says what and where. The page
// shows it after "Could not read Alteryx workflow: ".
class AlteryxWorkflowError : public std::runtime_error {
public:
    explicit AlteryxWorkflowError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace fernhollow
