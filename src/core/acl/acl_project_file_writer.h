#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A write of a project file that did not happen; the old file is still in place.
class AclProjectWriteError : public FernhollowException {
public:
    AclProjectWriteError(const std::string& message, std::error_code code)
        : FernhollowException(message), code_(code) {}
    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

// Writes whole project files (and other files of an ACL project) so that none is ever lost: the
// new bytes go to a file beside the target, are flushed to disk and then renamed over the target,
// which keeps its permission bits. When anything fails the target is left exactly as it was.
class AclProjectFileWriter {
public:
    AclProjectFileWriter() = delete;

    // Throws AclProjectWriteError.
    static void writeWhole(const std::filesystem::path& target, std::string_view bytes);

    // The file is held by another program (the ACL program on its project): the platform's
    // busy and would-block errors, or a message that says so.
    static bool isLocked(const AclProjectWriteError& error);

    enum class Outcome { written, locked, failed };
    struct Result {
        Outcome outcome = Outcome::written;
        std::string error;  // empty when written
        bool ok() const { return outcome == Outcome::written; }
    };
    // Up to 3 attempts, 500 ms apart, while the file is locked ("File is locked, retrying (n/3)..."
    // before each pause); any other failure ends at once.
    static Result writeWithLockRetry(const std::filesystem::path& target, std::string_view bytes);
    // One attempt; a locked file is reported like any other failure.
    static Result writeOnce(const std::filesystem::path& target, std::string_view bytes);

    static constexpr int kLockedAttempts = 3;
    static constexpr std::chrono::milliseconds kLockedPause{500};

    // Tests replace the write and the pause; empty functions restore the real ones on destruction.
    struct Hooks {
        std::function<void(const std::filesystem::path&, std::string_view)> write;
        std::function<void(std::chrono::milliseconds)> pause;
    };
    class ScopedHooks {
    public:
        explicit ScopedHooks(Hooks hooks);
        ~ScopedHooks();
        ScopedHooks(const ScopedHooks&) = delete;
        ScopedHooks& operator=(const ScopedHooks&) = delete;

    private:
        Hooks previous_;
    };

private:
    static Hooks& hooks();
    static void write(const std::filesystem::path& target, std::string_view bytes);
};

}  // namespace fernhollow
