/*
 * Turns a flow file into its name, parent folder id and JSON document, writing a running diagnosis
 * to a stream as it goes. parseFlowFile wraps parse, which reads the whole file, splits it into
 * lines, takes header tags until the JSON begins, then joins the remaining lines again and decodes
 * them. The quote and escape pass runs before decoding, so its findings are printed even when
 * decoding throws; the structure pass needs the decoded document and runs last. Both passes only
 * print and leave the result as it is.
 */
#include "core/print_report/flow_parser.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

std::string banner() {
    std::string line;
    // Each pass adds one character of three bytes, so the line has 59 characters but 177 bytes.
    for (int i = 0; i < 59; ++i) line += "\xE2\x95\x90";  // ═
    return line;
}

void printBanner(std::ostream& out, const std::string& title) {
    out << banner() << "\n" << title << "\n" << banner() << "\n";
}

// Looks at the single byte before; index 0 has none, so a quote that opens the text counts as
// unescaped.
bool escapedAt(const std::string& text, std::size_t i) { return i > 0 && text[i - 1] == '\\'; }

// Positions of the double quotes that close a string, by the count of unescaped quotes before.
std::vector<std::size_t> closingQuotes(const std::string& text) {
    std::vector<std::size_t> found;
    std::size_t before = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"' || escapedAt(text, i)) continue;
        // An odd count means a string is open and this quote closes it. In {"a":1} the quote at 1
        // sees a count of 0 and is passed over, while the one at 3 sees 1 and is recorded.
        if (before % 2 == 1) found.push_back(i);
        ++before;
    }
    return found;
}

std::string around(const std::string& text, std::size_t at, std::size_t reach) {
    // An unsigned subtraction would wrap near the start of the text: at 5 with a reach of 20 has
    // to begin at 0. The reach is in bytes, so a cut can fall inside a multibyte character.
    const std::size_t from = at > reach ? at - reach : 0;
    return text.substr(from, std::min(text.size(), at + reach + 1) - from);
}

void printParseFailure(const std::string& json, const nlohmann::ordered_json::parse_error& error, std::ostream& out) {
    out << "  \xE2\x9C\x97 JSON parsing failed!\n  " << error.what() << "\n  offset: " << error.byte << "\n";
    // The parser counts bytes from 1, while the string is indexed from 0.
    const std::size_t at = error.byte > 0 ? error.byte - 1 : 0;
    // An error at the end of the input, as with truncated JSON, has no character to show.
    if (at >= json.size()) return;
    const std::size_t from = at > 50 ? at - 50 : 0;
    out << "  character: '" << json[at] << "' (code " << static_cast<int>(static_cast<unsigned char>(json[at])) << ")\n";
    // The excerpt holds up to 50 bytes on each side, and the padding of at - from puts the caret
    // under the failing byte.
    out << "  " << json.substr(from, std::min(json.size(), at + 51) - from) << "\n  " << std::string(at - from, ' ')
        << "^\n";
    const std::size_t line = static_cast<std::size_t>(std::count(json.begin(), json.begin() + at, '\n')) + 1;
    const std::size_t lineStart = json.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = lineStart == std::string::npos ? at : at - lineStart - 1;
    const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
    const std::size_t end = json.find('\n', at);
    out << "  offset " << at << ", line " << line << ", column " << column << "\n  line: "
        << json.substr(begin, (end == std::string::npos ? json.size() : end) - begin) << "\n";
}

void validateStructure(const nlohmann::ordered_json& doc, std::ostream& out) {
    if (!doc.is_object()) {
        out << "  \xE2\x9A\xA0 The root is not an object\n";
        return;
    }
    const auto tasks = doc.find("tasks");
    if (tasks == doc.end()) {
        out << "  \xE2\x9A\xA0 No \"tasks\" key\n";
        return;
    }
    if (!tasks->is_array()) {
        out << "  \xE2\x9A\xA0 \"tasks\" is not an array\n";
        return;
    }
    out << "  Tasks: " << tasks->size() << "\n";
    for (std::size_t i = 0; i < tasks->size(); ++i) {
        const auto& task = (*tasks)[i];
        // The order of these tests matters: indexing a const JSON object by a key it lacks is
        // undefined, so contains must come before the brackets.
        if (!task.is_object() || !task.contains("inputData") || !task["inputData"].is_string()) continue;
        const std::string input = task["inputData"].get<std::string>();
        auto text = [&](const char* key) {
            return task.contains(key) && task[key].is_string() ? task[key].get<std::string>() : std::string("Unknown");
        };
        out << "  Task " << i << ": " << text("name") << " (" << text("id") << "), inputData length " << input.size()
            << ": " << utf8Prefix(input, 100) << "\n";
        // Decoding has already turned each JSON \" into a bare quote, so a backslash still
        // standing before a quote belongs to the value itself. One such pair anywhere exempts the
        // whole input.
        if (input.find('"') == std::string::npos || input.find("\\\"") != std::string::npos) continue;
        out << "      \xE2\x9A\xA0 WARNING: Contains unescaped quotes!\n      positions:";
        std::optional<std::size_t> first;
        for (std::size_t p = 0; p < input.size(); ++p) {
            if (input[p] != '"' || escapedAt(input, p)) continue;
            if (!first) first = p;
            out << " " << p;
        }
        // Here first is set: the test above let through only inputs that have a quote and none
        // with a backslash before it.
        out << "\n      " << around(input, *first, 20) << "\n";
    }
}

ParsedFlowFile parse(const std::string& path, std::ostream& out) {
    printBanner(out, "FLOW PARSER: Starting to parse flow file");
    out << "File path: " << path << "\n";
    std::error_code error;
    // With the error_code overload a failed lookup yields false instead of throwing, so it ends in
    // this same message.
    if (!std::filesystem::is_regular_file(path, error)) throw FernhollowException("Flow file does not exist: " + path);
    out << "\n[STEP 1] Reading file...\n";
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out << "  Length: " << content.size() << "\n  " << utf8Prefix(content, 100) << "...\n";

    out << "\n[STEP 2] Parsing flow header...\n";
    std::vector<std::string> lines;
    // Even an empty file gives one line, and a final newline gives an empty last one, so joining
    // with newlines later restores the text exactly.
    for (std::size_t start = 0;;) {
        const std::size_t feed = content.find('\n', start);
        lines.push_back(content.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    out << "  Lines: " << lines.size() << "\n";
    ParsedFlowFile result;
    std::optional<std::size_t> jsonStart;
    // The scan stops at the first JSON line, so a tag below it is left alone; of a tag repeated
    // above it, the last one wins.
    for (std::size_t i = 0; i < lines.size() && !jsonStart; ++i) {
        const std::string line = config_text::trim(lines[i]);
        if (line.rfind("^FLOW", 0) == 0) {
            result.flowName = config_text::trim(line.substr(5));
            out << "  Flow name: " << *result.flowName << "\n";
        } else if (line.rfind("[PARENT_FOLDER_ID]", 0) == 0) {
            result.parentFolderId = config_text::trim(line.substr(18));
            out << "  Parent folder id: " << *result.parentFolderId << "\n";
        } else if (line.rfind("{", 0) == 0 || line.rfind("\\n", 0) == 0) {
            jsonStart = i;
            out << "  \xE2\x9C\x93 Found JSON start at line " << i + 1 << "\n";
        }
    }
    if (!jsonStart) throw FernhollowException("Could not find JSON start in flow file");

    out << "\n[STEP 3] Extracting JSON content...\n";
    // The line as written: a leading "\n" pair counts from the line's first non-blank character.
    std::string json = config_text::trim(lines[*jsonStart]).rfind("\\n", 0) == 0
                           ? lines[*jsonStart].substr(lines[*jsonStart].find("\\n") + 2)
                           : lines[*jsonStart];
    // Everything to the end of the file is taken as JSON, so text after the closing brace makes
    // the parse fail. Offsets reported later count from the start of this string, not of the file.
    for (std::size_t i = *jsonStart + 1; i < lines.size(); ++i) json += "\n" + lines[i];
    out << "  Length: " << json.size() << "\n  " << utf8Prefix(json, 50) << "...\n";

    out << "\n[STEP 4] Analyzing JSON for potential issues...\n";
    FlowParser::analyzeJsonString(json, out);

    out << "\n[STEP 5] Parsing JSON...\n";
    try {
        // An exception type derived from another must be caught first, so parse_error, which
        // carries the byte offset, precedes the general handler.
        result.data = nlohmann::ordered_json::parse(json);
    } catch (const nlohmann::ordered_json::parse_error& parseError) {
        printParseFailure(json, parseError, out);
        printBanner(out, "FLOW PARSER: Failed to parse JSON");
        throw FernhollowException(parseError.what());
    } catch (const nlohmann::ordered_json::exception& error) {  // a number out of range, say
        printBanner(out, "FLOW PARSER: Failed to parse JSON");
        throw FernhollowException(error.what());
    }
    out << "\n[STEP 6] Validating JSON structure...\n";
    validateStructure(result.data, out);
    printBanner(out, "FLOW PARSER: Successfully parsed flow file");
    return result;
}

}  // namespace

void FlowParser::analyzeJsonString(const std::string& text, std::ostream& out) {
    const std::vector<std::size_t> quotes = closingQuotes(text);
    // Only the first five are printed with their surroundings; the summary below gives the full
    // count.
    for (std::size_t i = 0; i < quotes.size() && i < 5; ++i) {
        out << "  Potential unescaped quote at " << quotes[i] << ": " << around(text, quotes[i], 30) << "\n";
    }
    if (quotes.empty()) out << "  \xE2\x9C\x93 No obvious unescaped quotes found\n";
    else out << "  \xE2\x9A\xA0 Found " << quotes.size() << " potential unescaped quotes\n";
    if (text.find("\"\"") != std::string::npos) out << "  \xE2\x9A\xA0 Found double quotes (\"\"), might need escaping\n";
    static const ConfigRegex badEscape(R"(\\(?!["\\/bfnrt]|u[0-9A-Fa-f]{4}))");
    if (badEscape.matches(text)) out << "  \xE2\x9A\xA0 Found potentially invalid escape sequences\n";
}

ParsedFlowFile FlowParser::parseFlowFile(const std::string& path, std::ostream& out) {
    try {
        return parse(path, out);
    } catch (const std::exception& error) {
        printBanner(out, "FLOW PARSER: Exception occurred");
        out << "Error: " << error.what() << "\n";
        // Rethrows the same exception object, so the caller still sees its original type.
        throw;
    }
}

}  // namespace fernhollow
