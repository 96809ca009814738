#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace fernhollow {

// A workbook package opened with libzip: only the directory is read on open; an entry's bytes are
// read (and inflated) when asked for, in chunks. Entry names are matched without regard to case,
// since writers differ in the case of their part names. Throws std::runtime_error on failure.
class XlsxArchive {
public:
    static XlsxArchive openFile(const std::string& path);
    static XlsxArchive openMemory(std::string bytes);
    XlsxArchive(XlsxArchive&&) noexcept;
    XlsxArchive& operator=(XlsxArchive&&) noexcept;
    ~XlsxArchive();

    // The stored name of the entry at `path` (leading "/" dropped, any case), none when absent.
    std::optional<std::string> findEntry(const std::string& path) const;
    // A part read whole (the workbook, its relationships) is small in any real package; one that
    // inflates past this is refused rather than held.
    static constexpr std::size_t kWholePartLimit = std::size_t{64} << 20;
    // The whole entry as text; throws "Missing zip entry: <path>" when absent, and when the entry
    // inflates past kWholePartLimit.
    std::string readText(const std::string& path) const;
    // Hands the entry's inflated bytes to `sink` in chunks of at most 64 KiB; `sink` answers false
    // to stop reading. Throws "Missing zip entry: <path>" when absent.
    void streamEntry(const std::string& path, const std::function<bool(std::string_view chunk)>& sink) const;
    // The same, with the inflating done on a thread of its own a few chunks ahead of `sink`
    // (kAheadChunks of kAheadChunkBytes at most are held), for a part read whole. `sink` runs on
    // the calling thread and must not use the archive meanwhile.
    static constexpr std::size_t kAheadChunks = 4;
    static constexpr std::size_t kAheadChunkBytes = std::size_t{256} << 10;
    void streamEntryAhead(const std::string& path, const std::function<bool(std::string_view chunk)>& sink) const;

private:
    explicit XlsxArchive(zip* archive, std::shared_ptr<std::string> memory);
    zip* archive_ = nullptr;
    std::shared_ptr<std::string> memory_;  // the bytes an in-memory archive reads from
};

// The package path of a relationship target of the workbook part: absolute targets from the
// package root, relative ones from "xl/", "." and ".." resolved, backslashes read as "/".
std::string resolveWorkbookTarget(const std::string& target);

}  // namespace fernhollow
