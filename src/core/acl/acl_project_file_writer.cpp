/*
 * Replaces a file as a whole: the bytes go to a sibling file, which is flushed, given its
 * permission bits and renamed over the target. The public writers all go through the private
 * write, which calls the write hook when one is set and realWrite otherwise. They differ in how a
 * failure reaches the caller: writeWhole lets the exception pass, writeOnce turns it into a
 * Result, and writeWithLockRetry tries again while isLocked recognises the error. The hooks are
 * one static object shared by all callers, and ScopedHooks swaps them for its own lifetime.
 */
#include "core/acl/acl_project_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <thread>

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

// Must run before any further system call, since close or unlink may overwrite errno. isLocked
// only trusts numbers of this generic category.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

AclProjectWriteError failure(const std::string& what, const fs::path& path, std::error_code code) {
    return AclProjectWriteError("cannot " + what + " " + path.string() + ": " + code.message(), code);
}

// The aside file: same folder (so the rename stays on one file system), a name no ACL file has.
fs::path asidePath(const fs::path& target) {
    return target.parent_path() / (target.filename().string() + ".fernhollow-saving");
}

void writeAll(int descriptor, std::string_view bytes, const fs::path& path) {
    // A single write may take fewer bytes than offered: if 4 of 10 are accepted, the view shrinks
    // to the other 6 and the loop goes on.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw failure("write", path, lastError());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void realWrite(const fs::path& link, std::string_view bytes) {
    // A project reached through a symbolic link keeps the link: the file it points to is replaced.
    std::error_code ignored;
    // A failed canonical returns an empty path, which the next line turns into an error.
    const fs::path target = fs::is_symlink(link, ignored) ? fs::canonical(link, ignored) : link;
    if (target.empty()) throw failure("resolve", link, std::make_error_code(std::errc::no_such_file_or_directory));
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) throw failure("replace", target, std::make_error_code(std::errc::is_a_directory));
        mode = old.st_mode & 07777;
    }
    const fs::path aside = asidePath(target);
    // The content stays private to the owner until fchmod sets the final mode, and O_TRUNC clears
    // what an interrupted save may have left under this name.
    const int descriptor = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) throw failure("open", aside, lastError());
    try {
        writeAll(descriptor, bytes, aside);
        // Both steps come before the rename, so the target's name never refers to unflushed bytes
        // or to the temporary 0600 mode.
        if (::fchmod(descriptor, mode) != 0 || ::fsync(descriptor) != 0) throw failure("write", aside, lastError());
    } catch (...) {
        ::close(descriptor);
        ::unlink(aside.c_str());
        throw;
    }
    if (::close(descriptor) != 0) {
        const auto code = lastError();
        ::unlink(aside.c_str());
        throw failure("write", aside, code);
    }
    if (::rename(aside.c_str(), target.c_str()) != 0) {
        const auto code = lastError();
        ::unlink(aside.c_str());
        throw failure("replace", target, code);
    }
}

}  // namespace

AclProjectFileWriter::Hooks& AclProjectFileWriter::hooks() {
    static Hooks current;
    return current;
}

// The old hooks are saved before the body replaces them. Nested scopes must end in reverse order
// to restore the right ones.
AclProjectFileWriter::ScopedHooks::ScopedHooks(Hooks replacement) : previous_(hooks()) {
    hooks() = std::move(replacement);
}

AclProjectFileWriter::ScopedHooks::~ScopedHooks() {
    hooks() = std::move(previous_);
}

void AclProjectFileWriter::write(const fs::path& target, std::string_view bytes) {
    if (hooks().write) {
        hooks().write(target, bytes);
    } else {
        realWrite(target, bytes);
    }
}

void AclProjectFileWriter::writeWhole(const fs::path& target, std::string_view bytes) {
    write(target, bytes);
}

bool AclProjectFileWriter::isLocked(const AclProjectWriteError& error) {
    const int code = error.code().category() == std::generic_category() ? error.code().value() : 0;
    if (code == EBUSY || code == ETXTBSY || code == EAGAIN || code == EWOULDBLOCK) return true;
    return config_text::contains(error.what(), "being used by another process");
}

AclProjectFileWriter::Result AclProjectFileWriter::writeOnce(const fs::path& target, std::string_view bytes) {
    try {
        write(target, bytes);
        return {};
    } catch (const std::exception& error) {
        return {Outcome::failed, error.what()};
    }
}

AclProjectFileWriter::Result AclProjectFileWriter::writeWithLockRetry(const fs::path& target, std::string_view bytes) {
    for (int attempt = 1;; ++attempt) {
        try {
            write(target, bytes);
            return {};
        } catch (const AclProjectWriteError& error) {
            if (!isLocked(error)) return {Outcome::failed, error.what()};
            // Tested before the pause, so attempts 1 and 2 are each followed by one and a third
            // locked failure returns at once.
            if (attempt >= kLockedAttempts) return {Outcome::locked, error.what()};
            std::cout << "File is locked, retrying (" << attempt << "/" << kLockedAttempts << ")..." << '\n';
            if (hooks().pause) {
                hooks().pause(kLockedPause);
            } else {
                std::this_thread::sleep_for(kLockedPause);
            }
        } catch (const std::exception& error) {
            return {Outcome::failed, error.what()};
        }
    }
}

}  // namespace fernhollow
