/*
 * Looks for a running program by walking the process folders under a given root, normally /proc on
 * Linux.
 */
#include "core/acl_run/acl_program_runner.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace fernhollow::acl_run {
namespace {

// Linux keeps at most 15 characters of a process name in "comm", so a longer file name must be cut
// before comparing: "averylongprogramname" is looked up as "averylongprogra".
constexpr std::size_t kKernelNameLength = 15;

// Gives an empty string when the file cannot be opened, for instance because the process has just
// ended. std::getline also drops the line feed that ends "comm".
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isProcessFolder(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

bool isProgramRunningIn(const std::string& procRoot, const std::string& program) {
    const std::string fileName = std::filesystem::path(program).filename().string();
    if (fileName.empty()) return false;
    const std::string kernelName = fileName.substr(0, kKernelNameLength);
    std::error_code ec;
    std::filesystem::directory_iterator it(procRoot, ec);
    if (ec) return false;
    for (const auto& entry : it) {
        if (!isProcessFolder(entry)) continue;
        if (firstLine(entry.path() / "comm") == kernelName) return true;
        // The link cannot be read for every process, so an error here only moves the search on to
        // the next one.
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe.filename() == fileName) return true;
    }
    return false;
}

}  // namespace fernhollow::acl_run
