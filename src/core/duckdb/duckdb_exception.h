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

// A read of the project the user held found it closed or switched to another project meanwhile: the
// read is stale and ends without a result (the window's worker drops it quietly).
class ProjectNotHeldException : public DuckDbException {
public:
    explicit ProjectNotHeldException(const std::string& path)
        : DuckDbException("The project is no longer open: " + path) {}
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
