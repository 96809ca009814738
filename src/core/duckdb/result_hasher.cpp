#include "core/duckdb/result_hasher.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <charconv>
#include <cstring>
#include <cmath>
#include <numeric>

#include <openssl/evp.h>

#include "core/utils/fernhollow_exception.h"
#include "core/utils/usable_cores.h"

namespace fernhollow {

// What a column is written as (types at file scope: the hasher's state holds them).
enum class HasherColumnKind { boolean, int8, int16, int32, int64, uint8, uint16, uint32, real32, real64, decimal, varchar, other };

struct HasherColumnLayout {
    HasherColumnKind kind;
    size_t index;
};

// Where a chunk's text is written (at file scope: the hasher's state holds one): a plain buffer that keeps its memory, grown before each value by
// that value's most bytes, so that no value pays for the checks and moves of many small appends.
class HasherChunkText {
public:
    char* room(size_t bytes) {
        if (static_cast<size_t>(end_ - at_) < bytes) grow(bytes);
        return at_;
    }
    void advance(char* to) { at_ = to; }
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        at_ += text.size();
    }
    void moveTo(std::string& out) {
        out.append(data_.get(), static_cast<size_t>(at_ - data_.get()));
        at_ = data_.get();
    }

private:
    void grow(size_t bytes) {
        const size_t used = static_cast<size_t>(at_ - data_.get());
        const size_t capacity = std::max<size_t>(2 * static_cast<size_t>(end_ - data_.get()), used + bytes + 65536);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (used) std::memcpy(bigger.get(), data_.get(), used);
        data_ = std::move(bigger);
        at_ = data_.get() + used;
        end_ = data_.get() + capacity;
    }
    std::unique_ptr<char[]> data_;
    char* at_ = nullptr;
    char* end_ = nullptr;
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
// Three writers out-write the digest's one stream; more only take cores from DuckDB's own threads
// on a busy machine.
constexpr unsigned kWriterThreads = 3;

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

// A JSON string of the text written at `at`, which has room for 6 bytes per byte of text and the quotes;
// only the JSON control set is escaped. Returns where the string ends.
char* writeJsonString(char* at, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    *at++ = '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        std::memcpy(at, text.data() + run, i - run);
        at += i - run;
        run = i + 1;
        *at++ = '\\';
        switch (c) {
        case '"': *at++ = '"'; break;
        case '\\': *at++ = '\\'; break;
        case '\b': *at++ = 'b'; break;
        case '\t': *at++ = 't'; break;
        case '\n': *at++ = 'n'; break;
        case '\f': *at++ = 'f'; break;
        case '\r': *at++ = 'r'; break;
        default:
            std::memcpy(at, "u00", 3);
            at[3] = hex[c >> 4];
            at[4] = hex[c & 15];
            at += 5;
        }
    }
    std::memcpy(at, text.data() + run, text.size() - run);
    at += text.size() - run;
    *at++ = '"';
    return at;
}

template <class T>
char* writeInteger(char* at, T value) {
    return std::to_chars(at, at + 24, value).ptr;
}

// The most bytes a value of a fixed-size kind takes: "false", 20 digits and a sign, a double in
// its longest ECMAScript form (or "-Infinity" quoted).
constexpr size_t kMaxFixedValueBytes = 32;

// The JSON text of a chunk's rows, each led by ',' (by '[' for the result's first row).
void writeBlockText(const std::vector<HasherColumnLayout>& layout, const std::vector<std::string>& memberKeys,
                    const DbRowBlock& block, bool firstOfResult, HasherChunkText& text, std::string& out) {
    struct Column {
        HasherColumnKind kind;
        size_t index;
        const void* values;
        const uint64_t* validity;
    };
    std::vector<Column> columns;
    columns.reserve(layout.size());
    for (const auto& column : layout) {
        columns.push_back(
            {column.kind, column.index, block.columnData(column.index), block.columnValidity(column.index)});
    }
    std::string scratch;  // decimals and values of the other kinds, as their own appenders write them
    const size_t rowCount = block.rowCount();
    for (size_t r = 0; r < rowCount; ++r) {
        char* at = text.room(2);
        *at++ = firstOfResult && r == 0 ? '[' : ',';
        if (columns.empty()) *at++ = '{';
        text.advance(at);
        for (size_t position = 0; position < columns.size(); ++position) {
            const Column& column = columns[position];
            const std::string& key = memberKeys[position];
            if (column.validity && !((column.validity[r / 64] >> (r % 64)) & 1)) {
                at = text.room(key.size() + 4);
                std::memcpy(at, key.data(), key.size());
                std::memcpy(at + key.size(), "null", 4);
                text.advance(at + key.size() + 4);
                continue;
            }
            const void* values = column.values;
            switch (column.kind) {
            case HasherColumnKind::varchar: {
                const std::string_view value = DbRowBlock::varcharIn(values, r);
                at = text.room(key.size() + 6 * value.size() + 2);
                std::memcpy(at, key.data(), key.size());
                text.advance(writeJsonString(at + key.size(), value));
                continue;
            }
            case HasherColumnKind::decimal:
            case HasherColumnKind::other:
                scratch.clear();
                if (column.kind == HasherColumnKind::decimal) {
                    block.appendDecimal(column.index, r, scratch);
                } else {
                    ResultHasher::appendJsonValue(scratch, block.value(column.index, r));
                }
                text.put(key);
                text.put(scratch);
                continue;
            default:
                break;
            }
            at = text.room(key.size() + kMaxFixedValueBytes);
            std::memcpy(at, key.data(), key.size());
            at += key.size();
            switch (column.kind) {
            case HasherColumnKind::boolean:
                if (static_cast<const bool*>(values)[r]) {
                    std::memcpy(at, "true", 4);
                    at += 4;
                } else {
                    std::memcpy(at, "false", 5);
                    at += 5;
                }
                break;
            case HasherColumnKind::int8: at = writeInteger(at, static_cast<const int8_t*>(values)[r]); break;
            case HasherColumnKind::int16: at = writeInteger(at, static_cast<const int16_t*>(values)[r]); break;
            case HasherColumnKind::int32: at = writeInteger(at, static_cast<const int32_t*>(values)[r]); break;
            case HasherColumnKind::int64: at = writeInteger(at, static_cast<const int64_t*>(values)[r]); break;
            case HasherColumnKind::uint8: at = writeInteger(at, static_cast<const uint8_t*>(values)[r]); break;
            case HasherColumnKind::uint16: at = writeInteger(at, static_cast<const uint16_t*>(values)[r]); break;
            case HasherColumnKind::uint32: at = writeInteger(at, static_cast<const uint32_t*>(values)[r]); break;
            case HasherColumnKind::real32:
            case HasherColumnKind::real64: {
                scratch.clear();
                appendReal(scratch, column.kind == HasherColumnKind::real32 ? static_cast<const float*>(values)[r]
                                                                             : static_cast<const double*>(values)[r]);
                std::memcpy(at, scratch.data(), scratch.size());
                at += scratch.size();
                break;
            }
            default: break;
            }
            text.advance(at);
        }
        text.put("}");
    }
    text.moveTo(out);
}

}  // namespace

struct ResultHasher::State {
    EVP_MD_CTX* sha = nullptr;            // OpenSSL picks the CPU's SHA instructions where there are any
    std::vector<size_t> order;            // column indexes sorted by name
    std::vector<std::string> memberKeys;  // "{\"name\":" then ",\"name\":" per sorted position
    const void* columns = nullptr;        // the column list the order was built for

    // Large results: texts go to the digest through a ring of slots, in the order they were queued.
    // A slot holds either a chunk that a writer thread turns into text, or text the caller wrote;
    // its buffer keeps its memory from one use to the next. One thread digests the slots in turn
    // while the next rows are read and written out.
    struct alignas(64) Slot {  // a line of its own: writers of neighbouring slots do not share it
        DbRowBlock block;
        bool chunk = false;  // a chunk to write out, or the caller's text
        bool firstOfResult = false;
        bool written = false;
        std::string text;
    };
    std::array<Slot, kChunksInFlight> slots;
    uint64_t queued = 0;    // slots filled
    uint64_t taken = 0;     // chunks taken by a writer
    uint64_t digested = 0;  // slots digested and free again
    std::mutex mutex;
    std::condition_variable workReady;  // a chunk to write, or stopping
    std::condition_variable textReady;  // the next slot to digest is written, or stopping
    std::condition_variable slotFree;   // a slot digested
    std::vector<std::thread> writers;
    std::thread digester;
    bool stopping = false;
    std::exception_ptr writeError;
    std::vector<HasherColumnLayout> layoutCache;
    const void* layoutColumns = nullptr;
    HasherChunkText chunkText;  // the caller's thread's, for the chunks it writes out itself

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
    // The next free slot, the lock held; starts the digest thread on first use.
    Slot& freeSlot(std::unique_lock<std::mutex>& lock) {
        if (!digester.joinable()) digester = std::thread([this] { digestSlots(); });
        slotFree.wait(lock, [this] { return queued - digested < kChunksInFlight; });
        return slots[queued % kChunksInFlight];
    }
    // Queues the caller's text and leaves it an empty buffer (a digested slot's, its memory kept).
    void hand(std::string& buffer) {
        std::unique_lock lock(mutex);
        Slot& slot = freeSlot(lock);
        slot.text.swap(buffer);
        slot.chunk = false;
        slot.written = true;
        ++queued;
        lock.unlock();
        textReady.notify_one();
        buffer.clear();
        if (buffer.capacity() < kFlushBytes) buffer.reserve(kFlushBytes + 4096);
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
        layout(block);  // the writers read it; it changes only once every slot is digested
        std::unique_lock lock(mutex);
        if (writers.empty()) {
            const unsigned cores = std::max(2u, usableCores());
            const unsigned count = std::min(kWriterThreads, cores - 1);
            for (unsigned i = 0; i < count; ++i) writers.emplace_back([this] { writeChunks(); });
        }
        Slot& slot = freeSlot(lock);
        slot.block = block;
        slot.chunk = true;
        slot.firstOfResult = firstOfResult;
        slot.written = false;
        ++queued;
        lock.unlock();
        workReady.notify_one();
    }

    void writeChunks() {
        HasherChunkText chunkText;
        std::unique_lock lock(mutex);
        while (true) {
            // Slots the digest has passed held the caller's own text: none is a chunk still to write.
            workReady.wait(lock, [this] { return stopping || std::max(taken, digested) < queued; });
            taken = std::max(taken, digested);
            if (taken == queued) return;
            const uint64_t sequence = taken++;
            Slot& slot = slots[sequence % kChunksInFlight];
            if (!slot.chunk) continue;
            lock.unlock();
            // Written in a buffer on this thread's stack: the slot's string sits beside the others'.
            std::string text;
            text.swap(slot.text);
            text.clear();
            try {
                writeBlockText(layoutCache, memberKeys, slot.block, slot.firstOfResult, chunkText, text);
            } catch (...) {
                text.clear();
                std::lock_guard guard(mutex);
                if (!writeError) writeError = std::current_exception();
            }
            slot.text.swap(text);
            slot.block = {};
            lock.lock();
            slot.written = true;
            if (sequence == digested) textReady.notify_one();
        }
    }

    void digestSlots() {
        std::unique_lock lock(mutex);
        while (true) {
            const auto nextWritten = [this] { return digested < queued && slots[digested % kChunksInFlight].written; };
            textReady.wait(lock, [&] { return stopping || nextWritten(); });
            if (!nextWritten()) return;
            Slot& slot = slots[digested % kChunksInFlight];
            lock.unlock();
            digest(slot.text);
            lock.lock();
            slot.written = false;
            ++digested;
            slotFree.notify_all();
        }
    }

    // Every queued text digested; throws what a writer failed with.
    void digestAll() {
        std::unique_lock lock(mutex);
        slotFree.wait(lock, [this] { return digested == queued; });
        if (writeError) std::rethrow_exception(std::exchange(writeError, nullptr));
    }

    ~State() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        workReady.notify_all();
        textReady.notify_all();
        for (auto& writer : writers) writer.join();
        if (digester.joinable()) digester.join();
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
    if (row.columns().get() != state_->columns) {
        state_->digestAll();  // the writers read the member keys
        begin(row.columns());
    }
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
        state_->digestAll();
        begin(block.columns());
    }
    // Large results: later chunks are written out on other threads while DuckDB delivers the next.
    if (rows_ >= kRowsBeforeParallelText) {
        if (!buffer_.empty()) state_->hand(buffer_);
        state_->submit(block, rows_ == 0);
        rows_ += static_cast<int64_t>(block.rowCount());
        return;
    }
    writeBlockText(state_->layout(block), state_->memberKeys, block, rows_ == 0, state_->chunkText, buffer_);
    rows_ += static_cast<int64_t>(block.rowCount());
    if (buffer_.size() >= kFlushBytes) state_->hand(buffer_);
}

std::optional<std::string> ResultHasher::finish() {
    if (rows_ == 0) return std::nullopt;
    state_->digestAll();
    buffer_ += ']';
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
    const size_t start = out.size();
    out.resize(start + 6 * text.size() + 2);
    out.resize(static_cast<size_t>(writeJsonString(out.data() + start, text) - out.data()));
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
