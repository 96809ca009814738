#include "core/importers/json/json_document_reader.h"


#include <fstream>
#include <functional>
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

// The document outside the records is only followed, never kept: a frame per open container,
// and a tree builder for the one record being read.
class RecordStreamer : public SaxEvents<RecordStreamer> {
public:
    RecordStreamer(const std::vector<std::string>& recordsPath, const std::function<void(Json&)>& onRecord)
        : recordsPath_(recordsPath), onRecord_(onRecord) {}

    JsonRecordStreamResult result;

    bool value(Json v) {
        if (record_.building()) {
            record_.put(std::move(v));
            return true;
        }
        element();
        if (inRecords()) emit(v);
        return true;
    }
    bool open(Json v) {
        if (record_.building()) {
            record_.open(std::move(v));
            return true;
        }
        element();
        if (inRecords()) {
            record_.open(std::move(v));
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
        if (record_.building()) {
            record_.close();
            if (!record_.building()) {
                emit(record_.root);
                record_.reset();
            }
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
    void emit(Json& record) {
        ++result.records;
        onRecord_(record);
    }

    static constexpr std::size_t kCandidateDepth = 6;
    const std::vector<std::string>& recordsPath_;
    const std::function<void(Json&)>& onRecord_;
    std::vector<Frame> frames_;
    TreeBuilder record_;
};

}  // namespace

Json readJsonDocument(const std::string& text) {
    DocumentBuilder builder;
    Json::sax_parse(text, &builder);
    return std::move(builder.tree.root);
}

JsonRecordStreamResult streamJsonRecords(std::string_view text, const std::vector<std::string>& recordsPath,
                                         const std::function<void(Json&)>& onRecord) {
    RecordStreamer streamer(recordsPath, onRecord);
    Json::sax_parse(text.data(), text.data() + text.size(), &streamer);
    return streamer.result;
}

JsonRecordStreamResult streamJsonFileRecords(const std::string& path, const std::vector<std::string>& recordsPath,
                                             const std::function<void(Json&)>& onRecord) {
    std::ifstream in;
    // Large reads: the parser takes the bytes one at a time from the stream's buffer.
    std::vector<char> buffer(1 << 20);
    in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    in.open(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read JSON file: " + path);
    RecordStreamer streamer(recordsPath, onRecord);
    Json::sax_parse(in, &streamer);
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
