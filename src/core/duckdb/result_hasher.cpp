#include "core/duckdb/result_hasher.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <charconv>
#include <cmath>
#include <numeric>

#include <openssl/evp.h>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// What a column is written as (types at file scope: the hasher's state holds them).
enum class HasherColumnKind { boolean, int8, int16, int32, int64, uint8, uint16, uint32, real32, real64, decimal, varchar, other };

struct HasherColumnLayout {
    HasherColumnKind kind;
    size_t index;
};

namespace {

constexpr size_t kFlushBytes = 1 << 20;  // the digest runs in large blocks

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        size_t length;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c >> 5) == 0x6) {
            cp = c & 0x1F;
            length = 2;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            length = 3;
        } else {
            cp = c & 0x07;
            length = 4;
        }
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

void appendInteger(std::string& out, int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The common case of formatReal without building a string: plain decimal digits in the range where
// ECMAScript writes no exponent either. False when the value needs the general form.
bool appendPlainReal(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-6 && magnitude < 1e15)) return false;
    char buffer[64];
    const auto plain = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<size_t>(plain.ptr - buffer));
    if (text.find('e') != std::string_view::npos) return false;
    out.append(text);
    if (text.find('.') == std::string_view::npos) out += ".0";
    return true;
}

void appendReal(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "\"NaN\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else if (!appendPlainReal(out, v)) {
        out += ResultHasher::formatReal(v);
    }
}

// After this many rows a result counts as large and its later chunks are written out in parallel.
constexpr int64_t kRowsBeforeParallelText = 16384;
constexpr uint64_t kChunksInFlight = 24;  // chunks waiting to be written out, at most

// How each column of a chunk is written, in the members' (sorted) order: the common types straight
// from DuckDB's vectors, the rest as their DbValue.

HasherColumnKind columnKindOf(duckdb_type type) {
    switch (type) {
    case DUCKDB_TYPE_BOOLEAN: return HasherColumnKind::boolean;
    case DUCKDB_TYPE_TINYINT: return HasherColumnKind::int8;
    case DUCKDB_TYPE_SMALLINT: return HasherColumnKind::int16;
    case DUCKDB_TYPE_INTEGER: return HasherColumnKind::int32;
    case DUCKDB_TYPE_BIGINT: return HasherColumnKind::int64;
    case DUCKDB_TYPE_UTINYINT: return HasherColumnKind::uint8;
    case DUCKDB_TYPE_USMALLINT: return HasherColumnKind::uint16;
    case DUCKDB_TYPE_UINTEGER: return HasherColumnKind::uint32;
    case DUCKDB_TYPE_FLOAT: return HasherColumnKind::real32;
    case DUCKDB_TYPE_DOUBLE: return HasherColumnKind::real64;
    case DUCKDB_TYPE_DECIMAL: return HasherColumnKind::decimal;
    case DUCKDB_TYPE_VARCHAR: return HasherColumnKind::varchar;
    default: return HasherColumnKind::other;
    }
}

// The JSON text of a chunk's rows, each led by ',' (by '[' for the result's first row).
void writeBlockText(const std::vector<HasherColumnLayout>& layout, const std::vector<std::string>& memberKeys,
                    const DbRowBlock& block, bool firstOfResult, std::string& out) {
    std::vector<const void*> data;
    data.reserve(layout.size());
    for (const auto& column : layout) data.push_back(block.columnData(column.index));
    const size_t rowCount = block.rowCount();
    for (size_t r = 0; r < rowCount; ++r) {
        out += firstOfResult && r == 0 ? '[' : ',';
        if (layout.empty()) out += '{';
        for (size_t position = 0; position < layout.size(); ++position) {
            out += memberKeys[position];
            const HasherColumnLayout& column = layout[position];
            if (!block.isValid(column.index, r)) {
                out += "null";
                continue;
            }
            const void* values = data[position];
            switch (column.kind) {
            case HasherColumnKind::boolean: out += static_cast<const bool*>(values)[r] ? "true" : "false"; break;
            case HasherColumnKind::int8: appendInteger(out, static_cast<const int8_t*>(values)[r]); break;
            case HasherColumnKind::int16: appendInteger(out, static_cast<const int16_t*>(values)[r]); break;
            case HasherColumnKind::int32: appendInteger(out, static_cast<const int32_t*>(values)[r]); break;
            case HasherColumnKind::int64: appendInteger(out, static_cast<const int64_t*>(values)[r]); break;
            case HasherColumnKind::uint8: appendInteger(out, static_cast<const uint8_t*>(values)[r]); break;
            case HasherColumnKind::uint16: appendInteger(out, static_cast<const uint16_t*>(values)[r]); break;
            case HasherColumnKind::uint32: appendInteger(out, static_cast<const uint32_t*>(values)[r]); break;
            case HasherColumnKind::real32: appendReal(out, static_cast<const float*>(values)[r]); break;
            case HasherColumnKind::real64: appendReal(out, static_cast<const double*>(values)[r]); break;
            case HasherColumnKind::decimal: block.appendDecimal(column.index, r, out); break;
            case HasherColumnKind::varchar: ResultHasher::appendJsonString(out, block.varcharAt(column.index, r)); break;
            case HasherColumnKind::other: ResultHasher::appendJsonValue(out, block.value(column.index, r)); break;
            }
        }
        out += '}';
    }
}

}  // namespace

struct ResultHasher::State {
    EVP_MD_CTX* sha = nullptr;            // OpenSSL picks the CPU's SHA instructions where there are any
    std::vector<size_t> order;            // column indexes sorted by name
    std::vector<std::string> memberKeys;  // "{\"name\":" then ",\"name\":" per sorted position
    const void* columns = nullptr;        // the column list the order was built for

    // Large results: the digest runs on its own thread while the next rows are read and written out.
    std::thread worker;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> pending;
    std::vector<std::string> spare;  // digested buffers, reused so that their memory is not reallocated
    bool closing = false;

    // Chunks of a large result written out as text on the writer threads; their texts go to the
    // digest in chunk order.
    struct Job {
        uint64_t sequence;
        DbRowBlock block;
        bool firstOfResult;
    };
    std::vector<std::thread> writers;
    std::mutex writeMutex;
    std::condition_variable writeReady;  // a job to take, or stopping
    std::condition_variable writeDone;   // a text handed over
    std::deque<Job> jobs;
    std::map<uint64_t, std::string> written;  // texts waiting for an earlier chunk's
    uint64_t submitted = 0;
    uint64_t handed = 0;
    bool stopping = false;
    std::exception_ptr writeError;
    std::vector<HasherColumnLayout> layoutCache;
    const void* layoutColumns = nullptr;

    State() : sha(EVP_MD_CTX_new()) {
        if (!sha) throw FernhollowException("SHA-256 context could not be created");
        restart();
    }
    void restart() {
        if (EVP_DigestInit_ex(sha, EVP_sha256(), nullptr) != 1) throw FernhollowException("SHA-256 could not start");
    }
    void digest(const std::string& bytes) {
        if (!bytes.empty()) EVP_DigestUpdate(sha, bytes.data(), bytes.size());
    }
    // Hands a full buffer to the worker and leaves an empty one in its place, its capacity kept.
    // Swapped, never moved or returned: GCC's optimiser takes those moves for copies out of bounds.
    void hand(std::string& buffer) {
        std::unique_lock start(mutex);  // the writer threads hand over texts too
        if (!worker.joinable()) {
            worker = std::thread([this] {
                std::unique_lock lock(mutex);
                while (true) {
                    ready.wait(lock, [this] { return closing || !pending.empty(); });
                    if (pending.empty()) return;
                    std::string next = std::move(pending.front());
                    pending.pop_front();
                    lock.unlock();
                    digest(next);
                    next.clear();
                    lock.lock();
                    spare.push_back(std::move(next));
                }
            });
        }
        start.unlock();
        {
            std::lock_guard lock(mutex);
            pending.emplace_back();
            pending.back().swap(buffer);
            if (!spare.empty()) {
                buffer.swap(spare.back());
                spare.pop_back();
            }
        }
        ready.notify_one();
        if (buffer.capacity() < kFlushBytes) buffer.reserve(kFlushBytes + 4096);
    }
    // Waits until everything handed over is digested.
    void drain() {
        if (!worker.joinable()) return;
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        ready.notify_one();
        worker.join();
        closing = false;
    }
    const std::vector<HasherColumnLayout>& layout(const DbRowBlock& block) {
        if (layoutColumns != block.columns().get() || layoutCache.size() != order.size()) {
            layoutCache.clear();
            for (const size_t index : order) layoutCache.push_back({columnKindOf(block.columnTypeId(index)), index});
            layoutColumns = block.columns().get();
        }
        return layoutCache;
    }

    void submit(const DbRowBlock& block, bool firstOfResult) {
        layout(block);  // the writers read it; it changes only once every job is out
        std::unique_lock lock(writeMutex);
        if (writers.empty()) {
            const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < std::min(6u, cores - 1); ++i) writers.emplace_back([this] { writeJobs(); });
        }
        writeDone.wait(lock, [this] { return submitted - handed < kChunksInFlight; });
        jobs.push_back({submitted++, block, firstOfResult});
        writeReady.notify_one();
    }

    void writeJobs() {
        std::string text;
        while (true) {
            std::unique_lock lock(writeMutex);
            writeReady.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            text.clear();
            try {
                writeBlockText(layoutCache, memberKeys, job.block, job.firstOfResult, text);
            } catch (...) {
                std::lock_guard guard(writeMutex);
                if (!writeError) writeError = std::current_exception();
            }
            job.block = {};
            lock.lock();
            written.emplace(job.sequence, std::move(text));
            // Whoever finishes the next chunk in order hands over every text ready after it.
            for (auto next = written.find(handed); next != written.end(); next = written.find(handed)) {
                std::string ready = std::move(next->second);
                written.erase(next);
                ++handed;
                hand(ready);
                text.swap(ready);
            }
            writeDone.notify_all();
        }
    }

    // Every submitted chunk's text handed to the digest; throws what a writer failed with.
    void writeAllOut() {
        if (writers.empty()) return;
        std::unique_lock lock(writeMutex);
        writeDone.wait(lock, [this] { return handed == submitted; });
        if (writeError) std::rethrow_exception(std::exchange(writeError, nullptr));
    }

    void stopWriters() {
        {
            std::lock_guard lock(writeMutex);
            stopping = true;
        }
        writeReady.notify_all();
        for (auto& writer : writers) writer.join();
        writers.clear();
        stopping = false;
    }

    ~State() {
        stopWriters();
        drain();
        EVP_MD_CTX_free(sha);
    }
};


// The buffer grows with the rows: a one-row result should not pay for a full block.
ResultHasher::ResultHasher() : state_(std::make_unique<State>()) {}

ResultHasher::~ResultHasher() = default;

void ResultHasher::begin(const DbRow::Columns& columns) {
    state_->columns = columns.get();
    const size_t count = columns ? columns->size() : 0;
    std::vector<std::u16string> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) keys.push_back(toUtf16((*columns)[i]));
    state_->order.resize(count);
    std::iota(state_->order.begin(), state_->order.end(), 0);
    std::stable_sort(state_->order.begin(), state_->order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    state_->memberKeys.clear();
    for (size_t position = 0; position < count; ++position) {
        std::string key(1, position == 0 ? '{' : ',');  // the member's lead-in, written in one append
        appendJsonString(key, (*columns)[state_->order[position]]);
        key += ':';
        state_->memberKeys.push_back(std::move(key));
    }
}

void ResultHasher::row(DbRow&& row) { add(row); }

void ResultHasher::startRow() {
    buffer_ += rows_ == 0 ? '[' : ',';
    if (state_->order.empty()) buffer_ += '{';
}

void ResultHasher::endRow() {
    buffer_ += '}';
    ++rows_;
    if (buffer_.size() >= kFlushBytes) state_->hand(buffer_);
}

void ResultHasher::add(const DbRow& row) {
    state_->writeAllOut();
    if (row.columns().get() != state_->columns) begin(row.columns());
    startRow();
    for (size_t position = 0; position < state_->order.size(); ++position) {
        buffer_ += state_->memberKeys[position];
        const size_t index = state_->order[position];
        if (index < row.size()) {
            appendJsonValue(buffer_, row.value(index));
        } else {
            buffer_ += "null";
        }
    }
    endRow();
}

void ResultHasher::block(const DbRowBlock& block) {
    if (block.columns().get() != state_->columns) {
        state_->writeAllOut();
        begin(block.columns());
    }
    // Large results: later chunks are written out on other threads while DuckDB delivers the next.
    if (rows_ >= kRowsBeforeParallelText) {
        if (!buffer_.empty()) state_->hand(buffer_);
        state_->submit(block, rows_ == 0);
        rows_ += static_cast<int64_t>(block.rowCount());
        return;
    }
    writeBlockText(state_->layout(block), state_->memberKeys, block, rows_ == 0, buffer_);
    rows_ += static_cast<int64_t>(block.rowCount());
    if (buffer_.size() >= kFlushBytes) state_->hand(buffer_);
}

std::optional<std::string> ResultHasher::finish() {
    if (rows_ == 0) return std::nullopt;
    state_->writeAllOut();
    buffer_ += ']';
    state_->drain();
    state_->digest(buffer_);
    buffer_.clear();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->sha, digest, &length) != 1 || length != 32) {
        throw FernhollowException("SHA-256 could not finish");
    }
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    rows_ = 0;
    state_->restart();
    return text;
}

void ResultHasher::appendJsonString(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    size_t run = 0;  // start of the stretch that needs no escaping, appended in one go
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

std::string ResultHasher::formatReal(double value) {
    if (value == 0) return "0.0";
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e15) {
        // Shortest round-trip digits; in this range ECMAScript writes them in plain decimal as well.
        auto plain = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string_view text(buffer, static_cast<size_t>(plain.ptr - buffer));
        if (text.find('e') == std::string_view::npos) {
            std::string out(text);
            if (out.find('.') == std::string::npos) out += ".0";
            return out;
        }
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const size_t ePos = scientific.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i) {
        if (scientific[i] != '.') digits += scientific[i];
    }
    const int exponent = std::stoi(scientific.substr(ePos + 1));
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    std::string text = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        text += digits + std::string(static_cast<size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        text += digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        text += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    } else {
        const int e = n - 1;
        text += digits.substr(0, 1);
        if (k > 1) text += "." + digits.substr(1);
        text += e < 0 ? "e-" : "e+";
        text += std::to_string(e < 0 ? -e : e);
    }
    return text;
}

void ResultHasher::appendJsonValue(std::string& out, const DbValue& value) {
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(bool v) const { out += v ? "true" : "false"; }
        void operator()(int64_t v) const { appendInteger(out, v); }
        void operator()(const DbBigInteger& v) const { out += v.digits; }
        void operator()(double v) const { appendReal(out, v); }
        void operator()(const DbDecimal& v) const { out += v.text; }
        void operator()(const std::string& v) const { appendJsonString(out, v); }
        void operator()(DbDate v) const {
            out += '"';
            out += formatDbDate(v);
            out += '"';
        }
        void operator()(DbTimestamp v) const {
            std::string text = formatDbTimestamp(v);
            const size_t blank = text.find(' ');
            if (blank != std::string::npos) text[blank] = 'T';
            out += '"';
            out += text;
            out += "Z\"";
        }
        void operator()(const DbBlob& v) const {
            out += '[';
            for (size_t i = 0; i < v.bytes.size(); ++i) {
                if (i) out += ',';
                appendInteger(out, v.bytes[i]);
            }
            out += ']';
        }
    };
    std::visit(Visitor{out}, value);
}

}  // namespace fernhollow
