/*
 * Gives tests a scratch folder, paths to fixtures and the corpus, and whole-file reading and
 * writing. A folder that cannot be made or a file that cannot be opened throws std::runtime_error,
 * so a test stops at the cause.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fernhollow::testing {

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("fernhollow_test_" + std::to_string(gen()));
        // False means the name is already taken, and the loop draws another, so path_ is a folder
        // this object made and may delete.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path testDataPath(const std::string& relative) {
    return std::filesystem::path(FERNHOLLOW_TEST_DATA_DIR) / relative;
}

std::filesystem::path corpusFolder() {
    const char* chosen = std::getenv("FERNHOLLOW_CORPUS_DIR");
    // A variable set to an empty string counts as unset.
    return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path(FERNHOLLOW_CORPUS_DEFAULT_DIR);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << content;
}

}  // namespace fernhollow::testing
