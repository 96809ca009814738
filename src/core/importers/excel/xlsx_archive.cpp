/*
 * Reads entries of a zip package through libzip and works out the paths that name them. Both
 * streaming calls first look up the entry's stored name, then pass inflated bytes to a sink until
 * the entry ends or the sink answers false. One inflates on the calling thread, the other on a
 * worker that trades a fixed set of buffers with the caller under one mutex. Reading a part as
 * text builds on the first, with a size limit. The archive handle has one owner, and an in-memory
 * package keeps its bytes beside it.
 */
#include "core/importers/excel/xlsx_archive.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <zip.h>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

// The text belongs to the zip_error_t, so it is copied out before zip_error_fini releases it.
std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// An entry opened for reading its inflated bytes.
struct OpenZipEntry {
    std::string name;
    std::unique_ptr<zip_file_t, ZipFileCloser> file;
    // The next bytes into `buffer`; 0 at the end.
    std::size_t read(char* buffer, std::size_t size) {
        const zip_int64_t count = zip_fread(file.get(), buffer, size);
        // The sign is checked before the cast: a count of -1 turned into std::size_t would look
        // like a huge chunk.
        if (count < 0) throw std::runtime_error("Cannot read zip entry " + name + ": " + zip_file_strerror(file.get()));
        return static_cast<std::size_t>(count);
    }
};

// Takes the lookup's result so that an absent entry and one that will not open give different
// messages; `path` is only for the first.
OpenZipEntry openZipEntry(zip* archive, const std::optional<std::string>& name, const std::string& path) {
    if (!name) throw std::runtime_error("Missing zip entry: " + path);
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, name->c_str(), 0));
    if (!file) throw std::runtime_error("Cannot open zip entry " + *name + ": " + zip_strerror(archive));
    return {*name, std::move(file)};
}

}  // namespace

XlsxArchive::XlsxArchive(zip* archive, std::shared_ptr<std::string> memory) : archive_(archive), memory_(std::move(memory)) {}

XlsxArchive::XlsxArchive(XlsxArchive&& other) noexcept : archive_(other.archive_), memory_(std::move(other.memory_)) {
    // Without this both objects would discard the same handle.
    other.archive_ = nullptr;
}

XlsxArchive& XlsxArchive::operator=(XlsxArchive&& other) noexcept {
    if (this != &other) {
        // The old archive goes before memory_ is replaced, because it may still read from those
        // bytes.
        if (archive_) zip_discard(archive_);
        archive_ = other.archive_;
        memory_ = std::move(other.memory_);
        other.archive_ = nullptr;
    }
    return *this;
}

XlsxArchive::~XlsxArchive() {
    // Runs before the members are destroyed, so the bytes in memory_ outlive the archive reading
    // them.
    if (archive_) zip_discard(archive_);
}

XlsxArchive XlsxArchive::openFile(const std::string& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw std::runtime_error("Cannot open " + path + " as a workbook package: " + zipErrorText(code));
    return XlsxArchive(archive, nullptr);
}

XlsxArchive XlsxArchive::openMemory(std::string bytes) {
    // The string lives on the heap behind a pointer, so its characters stay at one address when
    // the XlsxArchive is moved; a short string moved directly would take its characters along.
    auto memory = std::make_shared<std::string>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it stays ours and must live as long as the
    // archive.
    zip_source_t* source = zip_source_buffer_create(memory->data(), memory->size(), 0, &error);
    if (!source) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("Cannot read the workbook package: " + text);
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("Cannot read the workbook package: " + text);
    }
    zip_error_fini(&error);
    return XlsxArchive(archive, std::move(memory));
}

std::optional<std::string> XlsxArchive::findEntry(const std::string& path) const {
    std::string wanted = path;
    while (!wanted.empty() && wanted.front() == '/') wanted.erase(0, 1);
    // The exact name is tried first, so of two entries differing only in case the one asked for
    // wins.
    if (zip_name_locate(archive_, wanted.c_str(), 0) >= 0) return wanted;
    const zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    // The stored spelling is returned because openZipEntry opens by exact name.
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
    return name ? std::optional<std::string>(name) : std::nullopt;
}

void XlsxArchive::streamEntry(const std::string& path, const std::function<bool(std::string_view)>& sink) const {
    OpenZipEntry entry = openZipEntry(archive_, findEntry(path), path);
    // One buffer serves every chunk, so a view is good only during the sink's call.
    std::vector<char> buffer(1 << 16);
    while (const std::size_t read = entry.read(buffer.data(), buffer.size())) {
        if (!sink(std::string_view(buffer.data(), read))) return;
    }
}

namespace {

// Chunks inflated on a thread of their own into a few buffers, which the reading thread takes in
// turn and gives back: the inflating and what is done with the bytes overlap, and memory holds
// the buffers only.
class InflatedChunkQueue {
public:
    using Read = std::function<std::size_t(char*, std::size_t)>;
    explicit InflatedChunkQueue(Read read) : read_(std::move(read)) {
        for (std::size_t i = 0; i < XlsxArchive::kAheadChunks; ++i) {
            buffers_.emplace_back(XlsxArchive::kAheadChunkBytes);
            free_.push_back(i);
        }
        // Started last, when the buffers and the free list it works on are complete.
        worker_ = std::thread([this] { inflate(); });
    }
    ~InflatedChunkQueue() {
        {
            // Set under the mutex so the worker cannot miss it between testing its condition and
            // going to sleep. The join then waits for at most the read in progress.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    InflatedChunkQueue(const InflatedChunkQueue&) = delete;
    InflatedChunkQueue& operator=(const InflatedChunkQueue&) = delete;

    // The next chunk (empty at the end), valid until the next call; throws the inflating's error.
    std::string_view next() {
        std::unique_lock lock(mutex_);
        // Giving the buffer back only now is what keeps the previous chunk's view valid until this
        // call.
        if (taken_) {
            free_.push_back(*taken_);
            taken_.reset();
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return !filled_.empty() || ended_; });
        // Filled chunks are handed out before the end or an error is looked at, so bytes inflated
        // ahead of a failure still reach the caller.
        if (filled_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return {};
        }
        const auto [index, size] = filled_.front();
        filled_.pop_front();
        taken_ = index;
        return {buffers_[index].data(), size};
    }

private:
    void inflate() {
        try {
            for (;;) {
                std::size_t index = 0;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
                    if (stopping_) break;
                    index = free_.front();
                    free_.pop_front();
                }
                // Read without the lock, so the caller can take chunks meanwhile. The index is in
                // neither queue at this point, so no one else touches the buffer.
                const std::size_t size = read_(buffers_[index].data(), buffers_[index].size());
                std::lock_guard lock(mutex_);
                if (size == 0) break;
                filled_.emplace_back(index, size);
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        // Set however the loop was left, or next() would wait forever.
        ended_ = true;
        changed_.notify_all();
    }

    Read read_;
    std::vector<std::vector<char>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // A buffer's index is in one place at a time: here, in filled_, in taken_, or held by the
    // worker while it reads.
    std::deque<std::size_t> free_;
    std::deque<std::pair<std::size_t, std::size_t>> filled_;  // buffer, bytes
    std::optional<std::size_t> taken_;
    bool stopping_ = false;
    bool ended_ = false;
    std::exception_ptr error_;
    std::thread worker_;
};

}  // namespace

void XlsxArchive::streamEntryAhead(const std::string& path, const std::function<bool(std::string_view)>& sink) const {
    // Declared before the queue, hence destroyed after it: the worker is joined before the entry
    // it reads from is closed, also when `sink` throws.
    OpenZipEntry entry = openZipEntry(archive_, findEntry(path), path);
    InflatedChunkQueue chunks([&entry](char* buffer, std::size_t size) { return entry.read(buffer, size); });
    while (true) {
        const std::string_view chunk = chunks.next();
        if (chunk.empty() || !sink(chunk)) return;
    }
}

std::string XlsxArchive::readText(const std::string& path) const {
    std::string text;
    bool tooLong = false;
    streamEntry(path, [&](std::string_view chunk) {
        // Tested before appending, so `text` never grows past the limit; the flag tells this stop
        // from the entry's normal end.
        tooLong = text.size() + chunk.size() > kWholePartLimit;
        if (!tooLong) text.append(chunk);
        return !tooLong;
    });
    if (tooLong) {
        throw std::runtime_error("Cannot read zip entry " + path + ": it inflates to more than " +
                                 std::to_string(kWholePartLimit >> 20) + " MiB");
    }
    return text;
}

// Builds the path as a stack of parts: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
// "../docProps/app.xml" pops "xl" and becomes "docProps/app.xml". The result has no leading "/".
std::string resolveWorkbookTarget(const std::string& target) {
    std::string t = gentext::replaceAll(target, "\\", "/");
    std::vector<std::string> parts;
    if (t.empty() || t.front() != '/') parts = {"xl"};
    for (const std::string& part : gentext::split(t, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the package root is dropped, so the path cannot climb above it.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

}  // namespace fernhollow
