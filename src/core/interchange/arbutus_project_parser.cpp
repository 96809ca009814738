/*
 * Reads .fmt layout texts and pairs them with the .fil data files of a folder. discoverTables
 * looks up a layout for each data file, parses it and keeps the pair only when the names agree;
 * parseTableFromFmt makes a similar name test for one given layout. Both go through parseFmtFile
 * to parseFmtContent, which reads header and fields in a single pass. Computed fields stay in the
 * parsed document but count neither for its physical fields nor for an inferred record length. An
 * incomplete layout gives no result, while an unreadable one or a number out of range throws.
 */
#include "core/interchange/arbutus_project_parser.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/acl/acl_project_parser.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

// Stored as the field type of computed fields too, which is how isComputedType recognises them
// later.
constexpr std::string_view kComputed = "COMPUTED";

const ConfigRegex& fileNamePattern() {
    // Group 1 is a quoted name, which may contain blanks; group 2 is an unquoted one, which may
    // not and must have a fil or fmt extension.
    static const ConfigRegex pattern(R"(FILE_NAME\s+(?:['"]([^'"]+)['"]|(\S+\.(?:fil|FIL|fmt|FMT))))", true);
    return pattern;
}

const ConfigRegex& recordLengthPattern() {
    static const ConfigRegex pattern(R"(RECORD_LENGTH\s+(\d+)(?:\s+SKIP\s+(\d+))?)", true);
    return pattern;
}

const ConfigRegex& physicalFieldPattern() {
    // Name, type, start and length are required, decimals and the rest optional. "AMOUNT NUMERIC
    // 11 8 2 WIDTH 12" gives start 11, length 8, decimals 2 and the rest "WIDTH 12".
    static const ConfigRegex pattern(R"(^(\S+)\s+(\S+)\s+(\d+)\s+(\d+)(?:\s+(\d+))?(?:\s+(.*))?$)");
    return pattern;
}

const ConfigRegex& computedHeaderPattern() {
    // Nothing may follow the word COMPUTED; the formula stands on the indented lines below it.
    static const ConfigRegex pattern(R"(^(\S+)\s+COMPUTED\s*$)", true);
    return pattern;
}

// The lines of the text without their line ends (a line feed, with or without a carriage return).
std::vector<std::string_view> rawLines(std::string_view text) {
    // The views point into `text`, which has to outlive them.
    std::vector<std::string_view> lines;
    size_t from = 0;
    // With "<=" the piece after the last line feed counts as a line even when empty: "a\n" gives
    // "a" and "", and an empty text gives one empty line.
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

template <typename Number>
Number layoutNumber(const std::string& digits, std::string_view what, std::string_view line) {
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The patterns let only digits through, so what fails here is a number that does not fit, such
    // as 2147483648 for an int. That is why the message speaks of size.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        throw FernhollowException("The " + std::string(what) + " " + digits + " of the layout line \"" +
                                  std::string(line) + "\" is too large");
    }
    return value;
}

bool isComputedType(std::string_view typeWord) { return config_text::toUpper(typeWord) == kComputed; }

// A formula's lines: the raw lines after its header that begin with a blank or a tab, up to the
// first that does not (an empty line included). Advances `next` to that line.
std::optional<std::string> readFormula(const std::vector<std::string_view>& lines, size_t& next) {
    std::vector<std::string> parts;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        // Looks at the raw line, since the indent is what marks a formula. A line of blanks only
        // is skipped and the formula goes on, whereas an empty line ends it.
        if (line.empty() || (line.front() != ' ' && line.front() != '\t')) break;
        std::string part = config_text::trim(line);
        if (!part.empty()) parts.push_back(std::move(part));
    }
    if (parts.empty()) return std::nullopt;
    return config_text::join(parts, "\n");
}

// The caller passes a full match, so groups 1 to 4 are present. A line with the type COMPUTED and
// numbers behind it gives no field.
std::optional<AclField> physicalField(const ConfigRegex::Match& match, std::string_view line) {
    const std::string& typeWord = *match.group(2);
    if (isComputedType(typeWord)) return std::nullopt;
    const std::string upper = config_text::toUpper(typeWord);
    std::optional<int> decimals;
    // For other types a fifth number is ignored and the decimals stay unset.
    if (match.group(5) && (AclProjectParser::_isNumericType(upper) || upper == "ACL")) {
        decimals = layoutNumber<int>(*match.group(5), "decimals", line);
    }
    return AclField(*match.group(1), AclProjectParser::_convertFieldTypeToCategory(upper),
                    layoutNumber<int>(*match.group(3), "start position", line),
                    layoutNumber<int>(*match.group(4), "length", line), decimals, upper);
}

std::string readUtf8File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FernhollowException("Cannot read the layout file " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FernhollowException("Cannot read the layout file " + path.string());
    if (!isValidUtf8(bytes)) throw FernhollowException("The layout file " + path.string() + " is not UTF-8 text");
    // The byte order mark would otherwise stick to the first line and hide a leading '[' or '~'
    // from the parser.
    if (config_text::startsWith(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
    return bytes;
}

// symlink_status does not follow links, so a link to a data file is not taken for the file itself.
bool isRegularFileNoFollow(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular && !ec;
}

bool hasPhysicalField(const ArbutusFmtDocument& document) {
    // A field without a type counts as physical, because the empty string is not COMPUTED.
    return std::any_of(document.fields.begin(), document.fields.end(),
                       [](const AclField& field) { return !isComputedType(field.aclFieldType.value_or("")); });
}

}  // namespace

std::vector<AclField> ArbutusFmtDocument::physicalFields() const {
    std::vector<AclField> physical;
    for (const auto& field : fields) {
        if (!isComputedType(field.aclFieldType.value_or(""))) physical.push_back(field);
    }
    return physical;
}

// Header lines are read until RECORD_LENGTH or the first line that looks like a field; after that
// only field lines count and others are skipped. The result is empty unless both a file name and
// at least one field were found.
std::optional<ArbutusFmtDocument> ArbutusProjectParser::parseFmtContent(std::string_view content) {
    const std::vector<std::string_view> lines = rawLines(content);
    std::string fileName;
    std::int64_t statedLength = 0;
    std::vector<AclField> fields;
    bool inHeader = true;
    size_t next = 0;
    while (next < lines.size()) {
        const std::string line = config_text::trim(lines[next]);
        if (line.empty()) {
            ++next;
            continue;
        }
        if (inHeader) {
            if (const auto match = fileNamePattern().search(line)) {
                fileName = config_text::trim(match->group(1) ? *match->group(1) : *match->group(2));
                ++next;
            } else if (const auto length = recordLengthPattern().search(line)) {
                statedLength = layoutNumber<std::int64_t>(*length->group(1), "record length", line);
                // RECORD_LENGTH closes the header, so a FILE_NAME line after it is no longer
                // noticed.
                inHeader = false;
                ++next;
            } else if (line.front() == '[' || line.front() == '~') {
                ++next;
            } else if (physicalFieldPattern().matchWhole(line) || computedHeaderPattern().matchWhole(line)) {
                inHeader = false;  // the same line is read again as the first field
            } else {
                ++next;
            }
            continue;
        }
        // Moved on before the line is handled, because readFormula starts at `next` and advances
        // it past the formula.
        ++next;
        if (const auto computed = computedHeaderPattern().matchWhole(line)) {
            // A computed field takes no room in the record, hence start 0 and length 0.
            fields.emplace_back(*computed->group(1), "Character", 0, 0, std::nullopt, std::string(kComputed),
                                readFormula(lines, next));
        } else if (const auto physical = physicalFieldPattern().matchWhole(line)) {
            if (auto field = physicalField(*physical, line)) fields.push_back(std::move(*field));
        }
    }
    if (fileName.empty() || fields.empty()) return std::nullopt;
    ArbutusFmtDocument document{fileName, statedLength, std::move(fields)};
    // Applies when the length is missing or stated as 0.
    if (document.recordLength < 1) document.recordLength = _inferRecordLength(document.fields);
    return document;
}

std::optional<ArbutusFmtDocument> ArbutusProjectParser::parseFmtFile(const std::string& path) {
    std::error_code ec;
    // A missing file gives no result, but one that exists and cannot be read or is not UTF-8
    // throws.
    if (!fs::exists(path, ec)) return std::nullopt;
    return parseFmtContent(readUtf8File(path));
}

std::optional<AclTable> ArbutusProjectParser::parseTableFromFmt(const std::string& fmtPath,
                                                                const std::string& tableName) {
    const auto document = parseFmtFile(fmtPath);
    if (!document || !hasPhysicalField(*document)) return std::nullopt;
    // The table's name comes from FILE_NAME inside the layout, in its spelling there, not from the
    // .fmt file's name or from `tableName`.
    const std::string name = app_paths::stem(document->fileName);
    if (!_namesMatch(name, tableName)) return std::nullopt;
    return AclTable{name, document->physicalFields(), document->recordLength};
}

std::int64_t ArbutusProjectParser::_inferRecordLength(const std::vector<AclField>& fields) {
    std::int64_t last = 0;
    for (const auto& field : fields) {
        if (isComputedType(field.aclFieldType.value_or(""))) continue;
        // Positions count from 1, so a field at 11 with length 8 ends at 18. The largest end is
        // taken rather than a sum, which keeps gaps and overlapping fields right. Widening first
        // keeps the addition from overflowing int.
        last = std::max<std::int64_t>(last, std::int64_t{field.startPosition} + field.length - 1);
    }
    return last;
}

bool ArbutusProjectParser::_namesMatch(std::string_view a, std::string_view b) {
    return config_text::toLower(config_text::trim(a)) == config_text::toLower(config_text::trim(b));
}

std::optional<std::string> ArbutusProjectParser::_resolveFmtPath(const std::string& folderPath,
                                                                 const std::string& baseName) {
    std::error_code ec;
    // The usual spellings are tried directly; only when both fail is the folder searched ignoring
    // case.
    for (const char* extension : {".fmt", ".FMT"}) {
        const fs::path candidate = fs::path(folderPath) / (baseName + extension);
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    const std::string wanted = config_text::toLower(baseName);
    // A folder that cannot be opened counts as having no layout here.
    fs::directory_iterator entries(folderPath, ec);
    if (ec) return std::nullopt;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!isRegularFileNoFollow(entry) || config_text::toLower(app_paths::extension(name)) != ".fmt") continue;
        // The first match wins, and directory order is unspecified.
        if (config_text::toLower(app_paths::stem(name)) == wanted) return entry.path().string();
    }
    return std::nullopt;
}

// A folder that does not exist gives an empty list, and data files without a fitting layout are
// left out. Only file system errors are reworded below; an exception from reading a layout passes
// through and ends the listing.
std::vector<ArbutusTableDescriptor> ArbutusProjectParser::discoverTables(const std::string& folderPath) {
    std::error_code ec;
    if (!fs::is_directory(folderPath, ec)) return {};
    std::vector<ArbutusTableDescriptor> tables;
    try {
        for (const auto& entry : fs::directory_iterator(folderPath)) {
            const std::string filName = entry.path().filename().string();
            const std::string baseName = app_paths::stem(filName);
            if (!isRegularFileNoFollow(entry) || config_text::toLower(app_paths::extension(filName)) != ".fil") continue;
            // Files with this prefix, in any case, are left out before a layout is looked for.
            if (baseName.empty() || config_text::startsWith(config_text::toUpper(baseName), "ACLPRE_")) continue;
            const auto fmtPath = _resolveFmtPath(folderPath, baseName);
            if (!fmtPath) continue;
            const auto document = parseFmtFile(*fmtPath);
            if (!document || !hasPhysicalField(*document)) continue;
            if (!_namesMatch(app_paths::stem(document->fileName), baseName)) continue;
            // Compares the extension as well: "Sales.FIL" fits sales.fil, but a FILE_NAME of
            // "sales.fmt" does not, although the stems agree.
            if (!_namesMatch(document->fileName, filName)) continue;
            tables.push_back({app_paths::stem(document->fileName), entry.path().string(), *fmtPath});
        }
    } catch (const fs::filesystem_error& error) {
        throw FernhollowException("Cannot list the folder " + folderPath + ": " + error.code().message());
    }
    // Directory order varies, so sorting gives a stable list; equal names are ordered by path.
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.filPath < b.filPath;
    });
    return tables;
}

}  // namespace fernhollow
