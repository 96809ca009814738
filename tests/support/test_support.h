#pragma once

#include <filesystem>
#include <string>

namespace fernhollow::testing {

// A fresh folder under the system temp folder, removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Path of a fixture file under tests/data.
std::filesystem::path testDataPath(const std::string& relative);

// The shared corpus of real files: FERNHOLLOW_CORPUS_DIR when set, else ../shared/corpus beside
// the source tree. It may be absent; its tests then skip.
std::filesystem::path corpusFolder();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace fernhollow::testing
