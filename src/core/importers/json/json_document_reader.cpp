#include "core/importers/json/json_document_reader.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

int significantDigits(const std::string& number) {
    int digits = 0;
    bool leading = true;
    for (char c : number) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// Builds one value from SAX events the way nlohmann's DOM builder does (a repeated key replaces
// the earlier value in its place), except for numbers that a double cannot hold exactly.
class TreeBuilder {
public:
    Json root;

    bool building() const { return !stack_.empty(); }
    void reset() {
        root = Json();
        stack_.clear();
    }
    void put(Json value) { place(std::move(value)); }
    void open(Json value) { stack_.push_back(place(std::move(value))); }
    void close() { stack_.pop_back(); }
    void key(std::string& value) { key_ = std::move(value); }

    static Json number(double value, const std::string& text) {
        return significantDigits(text) > 15 ? Json(text) : Json(value);
    }

private:
    Json* place(Json value) {
        if (stack_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    std::vector<Json*> stack_;
    std::string key_;
};

// Turns every SAX event into a call of Derived's value(Json), open(Json), key(string&) and close().
template <class Derived>
class SaxEvents : public nlohmann::json_sax<Json> {
public:
    bool null() override { return self().value(Json(nullptr)); }
    bool boolean(bool value) override { return self().value(Json(value)); }
    bool number_integer(number_integer_t value) override { return self().value(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return self().value(Json(value)); }
    bool number_float(number_float_t value, const string_t& text) override {
        return self().value(TreeBuilder::number(value, text));
    }
    bool string(string_t& value) override { return self().value(Json(std::move(value))); }
    bool binary(binary_t& value) override { return self().value(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return enter() && self().open(Json::object()); }
    bool key(string_t& value) override { return self().key(value); }
    bool end_object() override { return leave() && self().close(); }
    bool start_array(std::size_t) override { return enter() && self().open(Json::array()); }
    bool end_array() override { return leave() && self().close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        throw JsonSyntaxError(error.what());
    }

protected:
    std::size_t depth() const { return depth_; }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    // Writing a value out and comparing values recurse once per level: a document nested
    // without bound would run out of stack there, so it is refused while it is read.
    bool enter() {
        if (++depth_ > kMaxJsonNesting) {
            throw JsonSyntaxError("the document is nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
        }
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

class DocumentBuilder : public SaxEvents<DocumentBuilder> {
public:
    TreeBuilder tree;

    bool value(Json v) {
        tree.put(std::move(v));
        return true;
    }
    bool open(Json v) {
        tree.open(std::move(v));
        return true;
    }
    bool key(std::string& k) {
        tree.key(k);
        return true;
    }
    bool close() {
        tree.close();
        return true;
    }
};

// The bytes of a document a block at a time, for the parser's iterator input (a stream hands
// it each byte through the stream buffer's calls, which took as long as the parsing itself),
// keeping the text of the value being captured.
class ByteBlocks {
public:
    explicit ByteBlocks(const std::string& path) : buffer_(1 << 20) {
        in_.open(path, std::ios::binary);
        if (!in_) throw std::runtime_error("Cannot read JSON file: " + path);
        refill();
    }
    explicit ByteBlocks(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {
        if (at_ == end_) at_ = nullptr;
    }

    bool done() const { return at_ == nullptr; }
    char current() const { return *at_; }
    void advance() {
        if (++at_ == end_) refill();
    }
    // The bytes from here on, after `opener` (the byte just read), go into the capture.
    void beginCapture(char opener) {
        capture_.assign(1, opener);
        captureFrom_ = at_;
        capturing_ = true;
    }
    // Moves on to the bracket that closes the container just opened, unread, keeping strings
    // apart; returns the deepest nesting met (1 for none inside). The parser then reads an empty
    // container there, and the bytes passed over are only checked where they are decoded.
    std::size_t skipToClose() {
        std::size_t depth = 1, deepest = 1;
        bool inString = false, escaped = false;
        while (at_) {
            for (const char* p = at_; p != end_; ++p) {
                const char c = *p;
                if (inString) {
                    if (escaped) {
                        escaped = false;
                    } else if (c == '\\') {
                        escaped = true;
                    } else if (c == '"') {
                        inString = false;
                    }
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    deepest = std::max(deepest, ++depth);
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    at_ = p;
                    return deepest;
                }
            }
            at_ = end_;
            refill();
        }
        return deepest;
    }
    // The captured text, up to the byte just read.
    std::string& endCapture() {
        if (at_) capture_.append(captureFrom_, at_);
        capturing_ = false;
        return capture_;
    }

private:
    // A failed read ends the input, as it would through the stream.
    void refill() {
        if (capturing_ && captureFrom_) capture_.append(captureFrom_, end_);
        at_ = nullptr;
        captureFrom_ = nullptr;
        if (!in_.is_open() || !in_) return;
        in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const std::streamsize read = in_.gcount();
        if (read <= 0) return;
        at_ = buffer_.data();
        end_ = at_ + read;
        captureFrom_ = at_;
    }

    std::ifstream in_;
    std::vector<char> buffer_;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    const char* captureFrom_ = nullptr;
    bool capturing_ = false;
    std::string capture_;
};

// The parser's input iterator over ByteBlocks; the end is the one without blocks.
class ByteBlockIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    ByteBlockIterator() = default;
    explicit ByteBlockIterator(ByteBlocks& blocks) : blocks_(&blocks) {}
    char operator*() const { return blocks_->current(); }
    ByteBlockIterator& operator++() {
        blocks_->advance();
        return *this;
    }
    bool operator==(const ByteBlockIterator& other) const { return atEnd() == other.atEnd(); }

private:
    bool atEnd() const { return !blocks_ || blocks_->done(); }
    ByteBlocks* blocks_ = nullptr;
};

// The document outside the records is only followed, never kept: a frame per open container,
// and a tree builder for the one record being read.
class RecordStreamer : public SaxEvents<RecordStreamer> {
public:
    // A record that is an object or an array is handed on as its text from `blocks`, not decoded;
    // unchecked, it is passed over as skipToClose does.
    RecordStreamer(const std::vector<std::string>& recordsPath, const std::function<void(JsonStreamRecord&)>& onRecord,
                   ByteBlocks& blocks, bool checkRecords)
        : recordsPath_(recordsPath), onRecord_(onRecord), blocks_(blocks), checkRecords_(checkRecords) {}

    JsonRecordStreamResult result;

    bool value(Json v) {
        if (captureDepth_ > 0) return true;
        if (record_.building()) {
            record_.put(std::move(v));
            return true;
        }
        element();
        if (inRecords()) {
            record_.root = std::move(v);
            emit();
        }
        return true;
    }
    bool open(Json v) {
        if (captureDepth_ > 0) {
            ++captureDepth_;
            return true;
        }
        if (record_.building()) {
            record_.open(std::move(v));
            return true;
        }
        element();
        if (inRecords()) {
            // The parser has read just the record's opening bracket.
            blocks_.beginCapture(v.is_object() ? '{' : '[');
            captureDepth_ = 1;
            if (!checkRecords_ && depth() + blocks_.skipToClose() - 1 > kMaxJsonNesting) {
                throw JsonSyntaxError("the document is nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
            }
            return true;
        }
        Frame frame;
        frame.isArray = v.is_array();
        const Frame* parent = frames_.empty() ? nullptr : &frames_.back();
        frame.onObjectPath = !parent || (parent->onObjectPath && !parent->isArray);
        frame.depth = parent ? parent->depth + 1 : 0;
        frame.onRecordsPath = frame.onObjectPath && (!parent || (parent->onRecordsPath && frame.depth <= recordsPath_.size() &&
                                                                 parent->key == recordsPath_[frame.depth - 1]));
        frame.isRecords = frame.isArray && frame.onRecordsPath && frame.depth == recordsPath_.size();
        if (frame.isRecords) result.foundRecords = true;
        frames_.push_back(std::move(frame));
        return true;
    }
    bool key(std::string& k) {
        if (captureDepth_ > 0) return true;
        if (record_.building()) {
            record_.key(k);
            return true;
        }
        Frame& frame = frames_.back();
        // A key met twice where the path is looked up: the document's meaning is the last
        // value's, which a stream cannot know in advance.
        if (frame.onObjectPath && !frame.keys.insert(k).second) throw JsonRecordStreamRepeatedKey();
        frame.key = std::move(k);
        return true;
    }
    bool close() {
        if (captureDepth_ > 0) {
            if (--captureDepth_ == 0) {
                record_.root = Json();
                std::swap(text_, blocks_.endCapture());
                emit();
            }
            return true;
        }
        if (record_.building()) {
            record_.close();
            if (!record_.building()) emit();
            return true;
        }
        frames_.pop_back();
        return true;
    }

private:
    struct Frame {
        bool isArray = false;
        bool onObjectPath = false;  // every container above is an object
        bool onRecordsPath = false;
        bool isRecords = false;
        std::size_t depth = 0;
        std::size_t elements = 0;
        std::string key;
        std::unordered_set<std::string> keys;
    };

    bool inRecords() const { return !frames_.empty() && frames_.back().isRecords; }

    // A value starts: an array on the object path that gets an element is a candidate.
    void element() {
        if (frames_.empty()) return;
        Frame& frame = frames_.back();
        if (frame.isArray && frame.onObjectPath && frame.depth <= kCandidateDepth && frame.elements == 0) {
            result.anyCandidate = true;
        }
        ++frame.elements;
    }
    void emit() {
        ++result.records;
        JsonStreamRecord record{std::move(text_), std::move(record_.root)};
        record_.reset();
        text_.clear();
        onRecord_(record);
    }

    static constexpr std::size_t kCandidateDepth = 6;
    const std::vector<std::string>& recordsPath_;
    const std::function<void(JsonStreamRecord&)>& onRecord_;
    ByteBlocks& blocks_;
    const bool checkRecords_;
    std::size_t captureDepth_ = 0;  // containers open in the record being captured
    std::string text_;
    std::vector<Frame> frames_;
    TreeBuilder record_;
};

}  // namespace

std::optional<std::string> jsonLinesAsArrayText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::string out = "[";
    std::size_t values = 0;
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    for (;;) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i == text.size()) break;
        if (text[i] != '{' && text[i] != '[') return std::nullopt;
        // One value, brackets counted outside strings; its own parse checks the rest.
        const std::size_t start = i;
        std::size_t depth = 0;
        bool inString = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                ++i;
                break;
            }
        }
        if (depth != 0) return std::nullopt;
        out += (values++ ? ",\n" : "");
        out.append(text.substr(start, i - start));
    }
    if (values < 2) return std::nullopt;
    return out + "]";
}

Json readJsonDocument(const std::string& text) {
    try {
        DocumentBuilder builder;
        Json::sax_parse(text, &builder);
        return std::move(builder.tree.root);
    } catch (const JsonSyntaxError&) {
        // JSON lines: the array of its records.
        const std::optional<std::string> lines = jsonLinesAsArrayText(text);
        if (!lines) throw;
        DocumentBuilder builder;
        Json::sax_parse(*lines, &builder);
        return std::move(builder.tree.root);
    }
}

Json& JsonStreamRecord::decoded() {
    if (!text.empty()) {
        value = readJsonDocument(text);
        text.clear();
    }
    return value;
}

JsonRecordStreamResult streamJsonRecords(std::string_view text, const std::vector<std::string>& recordsPath,
                                         const std::function<void(JsonStreamRecord&)>& onRecord) {
    ByteBlocks blocks(text);
    RecordStreamer streamer(recordsPath, onRecord, blocks, true);
    Json::sax_parse(ByteBlockIterator(blocks), ByteBlockIterator(), &streamer);
    return streamer.result;
}

JsonRecordStreamResult streamJsonFileRecords(const std::string& path, const std::vector<std::string>& recordsPath,
                                             const std::function<void(JsonStreamRecord&)>& onRecord, bool checkRecords) {
    ByteBlocks blocks(path);
    RecordStreamer streamer(recordsPath, onRecord, blocks, checkRecords);
    Json::sax_parse(ByteBlockIterator(blocks), ByteBlockIterator(), &streamer);
    return streamer.result;
}

namespace {

std::string readJsonFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("Cannot read JSON file: " + path);
    // One read into storage of the file's size: no growing copies of a large document.
    const std::streamoff size = in.tellg();
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        throw std::runtime_error("Cannot read JSON file: " + path);
    }
    return text;
}

}  // namespace

std::string readJsonFileText(const std::string& path) {
    std::string text = readJsonFileBytes(path);
    if (isValidUtf8(text)) return text;
    return latin1ToUtf8(text);
}

std::optional<std::string> readJsonFileAsLatin1(const std::string& path) {
    const std::string bytes = readJsonFileBytes(path);
    if (isValidUtf8(bytes)) return std::nullopt;
    return latin1ToUtf8(bytes);
}

}  // namespace fernhollow
