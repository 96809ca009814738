#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// Failure of the project database gateway. what() is the message; toString() is the text form.
class DuckDbException : public FernhollowException {
public:
    explicit DuckDbException(const std::string& message) : FernhollowException(message) {}
    std::string toString() const { return "DuckDbException: " + std::string(what()); }
};

// The statement was stopped by cancelActiveOperation (DuckDB's interrupt).
class DuckDbCancelledException : public DuckDbException {
public:
    static constexpr const char* kMessage = "Query cancelled by user.";
    DuckDbCancelledException() : DuckDbException(kMessage) {}
};

// An error reported by DuckDB itself (open, prepare, execute, fetch). The gateway wraps it in its own
// messages; queryEphemeral passes it through unchanged.
class DuckDbApiError : public FernhollowException {
public:
    DuckDbApiError(const std::string& message, bool interrupted)
        : FernhollowException(message), interrupted_(interrupted) {}
    bool interrupted() const { return interrupted_; }

private:
    bool interrupted_;
};

// True for the cancellation error, whether typed or only known by its text.
bool isQueryCancelledError(const std::exception& error);

}  // namespace fernhollow
