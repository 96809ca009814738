#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// Text that is not JSON; the message is the reader's own.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arrays and objects nest at most this deep in a document the readers accept.
inline constexpr std::size_t kMaxJsonNesting = 1000;

// Decodes a JSON document keeping key order. A number that a binary double would change (an
// integer beyond 64 bits, or more than 15 significant digits) is kept as the text written in the
// document, so no digit is lost on its way to a table. Throws JsonSyntaxError.
// JSON lines (".ndjson": objects or arrays one after another, each on one line or several) read
// as the array of them.
nlohmann::ordered_json readJsonDocument(const std::string& text);

// The text of the array of a JSON lines text's values, when it holds two or more objects or
// arrays one after another with nothing but blanks between; none otherwise.
std::optional<std::string> jsonLinesAsArrayText(std::string_view text);

// A key given twice in an object above the records: the stream cannot tell which value counts.
class JsonRecordStreamRepeatedKey : public std::runtime_error {
public:
    JsonRecordStreamRepeatedKey() : std::runtime_error("A key is repeated above the JSON records.") {}
};

struct JsonRecordStreamResult {
    bool foundRecords = false;  // the path leads to an array
    bool anyCandidate = false;  // the document has an array of records at all (as discoverDataPaths)
    int64_t records = 0;        // elements of that array
};

// One element of the records: an object or an array as its own text, checked already and
// decoded where it is used (readJsonDocument gives the value the whole document holds there);
// any other value decoded. The text is empty for a decoded value.
struct JsonStreamRecord {
    std::string text;
    nlohmann::ordered_json value;
    // The value, decoding the text first (and dropping it) where there is one.
    nlohmann::ordered_json& decoded();
};

// Reads the document as a stream and hands each element of the array at `recordsPath` (object
// keys from the root) to `onRecord`, so the document is never held whole; the callee may move
// the record away. Throws JsonSyntaxError, and JsonRecordStreamRepeatedKey (possibly after some
// records) when an object outside the records repeats a key; readJsonDocument then tells.
JsonRecordStreamResult streamJsonRecords(std::string_view text, const std::vector<std::string>& recordsPath,
                                         const std::function<void(JsonStreamRecord&)>& onRecord);
// The same, read from the file as it is parsed, its bytes taken as they are: a file that is not
// valid UTF-8 fails with JsonSyntaxError, where its text read by readJsonFileText may not.
// Without checkRecords the records' texts are only bracketed, not parsed: a fault in them shows
// when the text is decoded, and a JsonSyntaxError then (or from this call, whose positions no
// longer count the records' bytes) tells only that the document is not clean JSON, for a
// checked reading to report.
JsonRecordStreamResult streamJsonFileRecords(const std::string& path, const std::vector<std::string>& recordsPath,
                                             const std::function<void(JsonStreamRecord&)>& onRecord,
                                             bool checkRecords = true);

// The file's bytes as text: UTF-8 when they are valid UTF-8, else read as Latin-1, the way the
// preview and the import both read it. Throws when the file cannot be read.
std::string readJsonFileText(const std::string& path);
// That text when the bytes are not valid UTF-8 (their Latin-1 reading); none when they are.
std::optional<std::string> readJsonFileAsLatin1(const std::string& path);

}  // namespace fernhollow
