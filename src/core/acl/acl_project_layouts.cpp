// Table layouts of the project file (^LAYOUT and ^^AYOUT blocks): the header recognisers, the
// field lines, the computed fields and the four readers, which differ on purpose in how they
// treat repeated names, working copies and computed fields.
#include <algorithm>
#include <charconv>
#include <climits>
#include <iostream>
#include <set>

#include "core/acl/acl_project_lines.h"
#include "core/acl/acl_project_parser.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using acl_project_lines::isHeaderLine;
using acl_project_lines::trimmed;

constexpr std::string_view kLayout = "^LAYOUT";
constexpr std::string_view kSecondLayout = "^^AYOUT";
// Has to stay in upper case, because hasAclPrefix upper-cases the name before comparing.
constexpr std::string_view kAclPrefix = "ACLPRE_";
constexpr std::string_view kComputed = "COMPUTED";

// Reads the digits as 64 bits first and then checks them against the wanted type, so 3000000000 is
// refused for a 32-bit int instead of being cut down. Digits that overflow 64 bits, an empty
// string and trailing characters are refused too.
template <typename Integer>
Integer layoutNumber(const std::string& digits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > std::numeric_limits<Integer>::max()) {
        throw AclLayoutNumberError("number too large: " + digits);
    }
    return static_cast<Integer>(value);
}

// A physical field line: name, ACL type word, start, length and optional decimals. None when the
// line does not match; throws AclLayoutNumberError for a number that does not fit.
std::optional<AclField> fieldFromLine(std::string_view line) {
    // The pattern is not anchored at its end, so text after the numbers is ignored. For "Amount
    // NUMERIC 11 8 2" the groups give start 11, length 8 and a fifth group of 2.
    static const ConfigRegex pattern(R"(^(\S+)\s+(\S+)\s+([0-9]+)\s+([0-9]+)(?:\s+([0-9]+))?)");
    const auto match = pattern.search(line);
    if (!match) return std::nullopt;
    const std::string& typeWord = *match->group(2);
    const int start = layoutNumber<int>(*match->group(3));
    const int length = layoutNumber<int>(*match->group(4));
    std::optional<int> decimals;
    // The fifth number counts only for numeric types and the type word ACL. For other types it is
    // not even converted, so an oversized value there cannot throw.
    if (match->group(5) &&
        (AclProjectParser::_isNumericType(typeWord) || config_text::equalsIgnoreCase(typeWord, "ACL"))) {
        decimals = layoutNumber<int>(*match->group(5));
    }
    return AclField(*match->group(1), AclProjectParser::_convertFieldTypeToCategory(typeWord), start, length, decimals,
                    config_text::toUpper(typeWord));
}

// The name of a computed field's name line ("Tax COMPUTED ..."), or none.
std::optional<std::string> computedNameOf(std::string_view line) {
    static const ConfigRegex bounded(R"(^(\S+)\s+COMPUTED\b)", true);
    static const ConfigRegex open(R"(^(\S+)\s+COMPUTED)", true);
    static const ConfigRegex numbers(R"(\s+[0-9]+\s+[0-9]+)");
    // A complete word COMPUTED settles it, whatever follows. When the word runs on, as in "Tax
    // COMPUTEDX", the name is taken only if the line has no pair of numbers, because "Tax
    // COMPUTEDX 5 10" has the shape of a physical field line.
    if (auto match = bounded.search(line)) return config_text::trim(*match->group(1));
    if (auto match = open.search(line); match && !numbers.matches(line)) return config_text::trim(*match->group(1));
    return std::nullopt;
}

struct LetterCategory {
    char letter;
    const char* typeWord;
};
// The type letter of a computed field's metadata line, as the word the type table maps.
constexpr LetterCategory kComputedLetters[] = {
    {'C', "ASCII"}, {'N', "Numeric"}, {'D', "DATE"}, {'T', "DATETIME"}, {'L', "LOGICAL"},
};

// Converts within the range of int although it returns 64 bits, so the casts to int in
// computedFromMetadata cannot lose digits.
std::optional<std::int64_t> optionalNumber(const std::optional<std::string>& digits) {
    if (!digits) return std::nullopt;
    try {
        return layoutNumber<int>(*digits);
    } catch (const AclLayoutNumberError&) {
        return std::nullopt;  // too large counts as absent
    }
}

// The computed field made by its metadata line ("*N 2 12"), or none when the line does not match.
std::optional<AclField> computedFromMetadata(const std::string& name, std::string_view line,
                                             std::optional<std::string> formula) {
    static const ConfigRegex pattern(R"(^\*([A-Z])(?:\s+([0-9]+))?(?:\s+([0-9]+))?)", true);
    const auto match = pattern.search(line);
    if (!match) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*match->group(1))[0])));
    // A letter that is not in kComputedLetters keeps this default: "*X 5" becomes an ASCII field
    // of length 5.
    const char* typeWord = "ASCII";
    for (const auto& entry : kComputedLetters) {
        if (entry.letter == letter) typeWord = entry.typeWord;
    }
    const auto first = optionalNumber(match->group(2));
    const auto second = optionalNumber(match->group(3));
    std::optional<int> decimals;
    int length = 0;
    // The meaning of the first number depends on the letter. "*N 2 12" gives 2 decimals and length
    // 12, while "*C 20" gives length 20 and no decimals, and a second number would be ignored. A
    // missing length becomes 0. The start passed below is 0 as well, since the metadata line
    // states no position.
    if (letter == 'N') {
        if (first) decimals = static_cast<int>(*first);
        length = static_cast<int>(second.value_or(0));
    } else {
        length = static_cast<int>(first.value_or(0));
    }
    return AclField(name, AclProjectParser::_convertFieldTypeToCategory(typeWord), 0, length, decimals,
                    std::string(kComputed), std::move(formula));
}

bool isSecondForm(std::string_view line) {
    return config_text::startsWith(line, kSecondLayout);
}

bool hasAclPrefix(const std::string& name) {
    return config_text::startsWith(config_text::toUpper(name), kAclPrefix);
}


// The field reader's way with one line: a field when it matches, else a diagnostic; a number that
// does not fit passes over that line only.
void appendFieldLine(std::string_view line, std::vector<AclField>& fields) {
    try {
        if (auto field = fieldFromLine(line)) {
            fields.push_back(std::move(*field));
        } else {
            logTrace(logText("Field line did not match pattern: ", line));
        }
    } catch (const AclLayoutNumberError& error) {
        logTrace(logText("Error parsing field: ", line, " - ", error.what()));
    }
}

// The physical fields of a block's lines [begin, end): field lines that are not "*" lines. A
// number that does not fit drops the rest of the block.
void readPhysicalFields(const std::vector<std::string>& lines, std::size_t begin, std::size_t end,
                        const std::string& tableName, std::vector<AclField>& fields) {
    // The try encloses the loop, so fields read before the number that does not fit are kept.
    // appendFieldLine instead catches per line and lets its caller go on.
    try {
        for (std::size_t i = begin; i < end; ++i) {
            const std::string_view line = trimmed(lines[i]);
            if (line.empty() || line.front() == '*') continue;
            if (auto field = fieldFromLine(line)) fields.push_back(std::move(*field));
        }
    } catch (const AclLayoutNumberError& error) {
        logTrace(logText("Error parsing fields for table ", tableName, ": ", error.what()));
    }
}

// The states of the forward scan over one block: a pending computed-field name, or the computed
// field whose formula the following lines extend.
class ForwardScan {
public:
    // The order of the tests matters. A computed name is looked for first, so it also ends a
    // running formula. In the formula state nothing else does: even a line shaped like a physical
    // field is added to the formula. While a name is pending, a line without "*" is read as a
    // physical field and the name goes on waiting.
    void line(std::string_view text) {
        // Empty lines are dropped inside a formula as well, whereas readWholeBlockFormula keeps
        // them.
        if (text.empty()) return;
        if (auto name = computedNameOf(text)) {
            state_ = State::pending;
            pendingName_ = std::move(*name);
            return;
        }
        if (state_ == State::pending && text.front() == '*') {
            if (auto field = computedFromMetadata(pendingName_, text, std::nullopt)) {
                fields_.push_back(std::move(*field));
                state_ = State::formula;
            } else {
                logTrace(logText("DEBUG: Metadata line did not match pattern: \"", text, "\""));
                // The name is given up here, so a following "*" line is skipped. parseAclFile
                // keeps the name pending in the same case.
                state_ = State::none;
            }
            return;
        }
        if (state_ == State::formula) {
            // The last field is the computed one being extended: the formula state is entered only
            // right after its push, and nothing is pushed while that state lasts. The lines "A *
            // B" and "+ 1" become one formula with a line break between them.
            auto& formula = fields_.back().computedFormula;
            formula = (!formula || formula->empty()) ? std::string(text) : *formula + "\n" + std::string(text);
            return;
        }
        if (text.front() == '*') return;
        appendFieldLine(text, fields_);
    }
    // Moves the fields out, so it is meant as the last call on a scan.
    std::vector<AclField> take() { return std::move(fields_); }

private:
    enum class State { none, pending, formula };
    State state_ = State::none;
    std::string pendingName_;
    std::vector<AclField> fields_;
};

// The last ^^AYOUT block of the table in a working copy, its physical fields only; none when the
// copy has no such block.
std::optional<std::vector<AclField>> lastSecondFormBlock(const std::string& active, const std::string& tableName) {
    const auto lines = acl_project_lines::readWholeLines(active);
    // Walks backwards so that the first match is the last block in the file. The index is compared
    // before it is lowered, which visits size - 1 down to 0 and ends at once for an empty file.
    for (std::size_t i = lines.size(); i-- > 0;) {
        const std::string_view line = trimmed(lines[i]);
        if (!AclProjectParser::_isLayoutLine(line) || !isSecondForm(line)) continue;
        // A header without a readable name yields an empty optional, which compares unequal to
        // every table name and is passed over.
        if (AclProjectParser::_parseLayoutLineForTableName(line) != tableName) continue;
        std::vector<AclField> fields;
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
            const std::string_view fieldLine = trimmed(lines[k]);
            if (isHeaderLine(fieldLine)) break;
            if (fieldLine.empty() || fieldLine.front() == '*') continue;
            appendFieldLine(fieldLine, fields);
        }
        // Returned even when no field was read. The optional then still holds a value, so
        // getTableFields does not fall back to forwardScan.
        return fields;
    }
    return std::nullopt;
}

// The first block of the table, read line by line; reading stops at the block's end.
std::vector<AclField> forwardScan(const std::string& active, const std::string& tableName) {
    acl_project_lines::LineReader reader(active);
    std::string raw;
    bool inBlock = false;
    ForwardScan scan;
    while (reader.next(raw)) {
        // Kept in a named variable because line is only a view and needs the text to outlive it.
        const std::string decoded = acl_project_lines::replaceMalformedUtf8(raw);
        const std::string_view line = trimmed(decoded);
        if (AclProjectParser::_isLayoutLine(line)) {
            const auto name = AclProjectParser::_parseLayoutLineForTableName(line);
            if (!name) continue;
            // The next named layout header ends the block even if it repeats the same table name,
            // so only the first block is read.
            if (inBlock) break;
            inBlock = *name == tableName;
            continue;
        }
        if (!inBlock) continue;
        if (isHeaderLine(line)) break;
        scan.line(line);
    }
    return scan.take();
}

// The computed field whose metadata line is lines[meta]: its formula is every following line of
// the block, trimmed, an empty line directly before the next "^" line ending it. Returns the
// index of the line that ended the formula.
std::size_t readWholeBlockFormula(const std::vector<std::string>& lines, std::size_t meta,
                                  std::optional<std::string>& formulaOut) {
    std::vector<std::string> formula;
    std::size_t i = meta + 1;
    for (; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (isHeaderLine(line)) break;
        // Looks one line ahead, so only the last empty line before a header is left out. With "A",
        // two empty lines and "^X", the first empty line is added, the second stops the loop, and
        // the formula is "A" plus a line break. Empty lines at the end of the file are kept, as no
        // header follows them.
        if (line.empty() && i + 1 < lines.size() && isHeaderLine(trimmed(lines[i + 1]))) break;
        formula.emplace_back(line);
    }
    // Without any following line the caller's formula stays unset rather than becoming an empty
    // string.
    if (!formula.empty()) formulaOut = config_text::join(formula, "\n");
    return i;
}

}  // namespace

bool AclProjectParser::_isLayoutLine(std::string_view line) {
    return config_text::startsWith(line, kLayout) || config_text::startsWith(line, kSecondLayout);
}

// Asks for less than _parseLayoutLine, which also needs a record length before "D.T". A header
// with only a name is therefore listed by getTableNames and can be read by getTableFields, but
// getAllTables and parseAclFile make no table of it.
std::optional<std::string> AclProjectParser::_parseLayoutLineForTableName(std::string_view line) {
    static const ConfigRegex second(R"(^\^\^AYOUT\s+(\S+))");
    static const ConfigRegex first(R"(^\^LAYOUT\s+(\S+))");
    for (const ConfigRegex* pattern : {&second, &first}) {
        if (auto match = pattern->search(line)) return config_text::trim(*match->group(1));
    }
    return std::nullopt;
}

// From "^LAYOUT Sales 120 D.T," this takes the name Sales and the record length 120. The gap
// between them has to be matched lazily: a greedy one would swallow "12" and leave 0 as the
// length. A length beyond 64 bits throws instead of returning none.
std::optional<AclProjectParser::LayoutHeader> AclProjectParser::_parseLayoutLine(std::string_view line) {
    static const ConfigRegex second(R"(^\^\^AYOUT\s+(\S+).*?([0-9]+)\s+D\.T,?)");
    static const ConfigRegex first(R"(^\^LAYOUT\s+(\S+).*?([0-9]+)\s+D\.T,?)");
    for (const ConfigRegex* pattern : {&second, &first}) {
        if (auto match = pattern->search(line)) {
            return LayoutHeader{config_text::trim(*match->group(1)), layoutNumber<std::int64_t>(*match->group(2))};
        }
    }
    return std::nullopt;
}

std::string AclProjectParser::getActiveAclFilePath(const std::string& projectPath) {
    return acl_project_lines::activeFilePath(projectPath);
}

std::vector<std::string> AclProjectParser::getTableNames(const std::string& projectPath) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "Error: ACL file does not exist: ")) return {};
        std::set<std::string> names;  // ordered by bytes: upper case before lower case
        acl_project_lines::LineReader reader(active);
        std::string raw;
        while (reader.next(raw)) {
            const std::string decoded = acl_project_lines::replaceMalformedUtf8(raw);
            const std::string_view line = trimmed(decoded);
            if (!_isLayoutLine(line)) continue;
            auto name = _parseLayoutLineForTableName(line);
            if (name && !hasAclPrefix(*name)) names.insert(std::move(*name));
        }
        logTrace(logText("Found ", names.size(), " unique tables in ACL file (duplicates removed, keeping last occurrence)"));
        return {names.begin(), names.end()};
    } catch (const std::exception& error) {
        logTrace(logText("Error getting table names: ", error.what()));
        return {};
    }
}

std::vector<AclField> AclProjectParser::getTableFields(const std::string& projectPath, const std::string& tableName) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "Error: ACL file does not exist: ")) return {};
        // The two paths return different kinds of fields: the working copy's last ^^AYOUT block
        // gives physical fields only, while the forward scan also gives computed fields with their
        // formulas. A working copy without a ^^AYOUT block for the table is scanned forward like a
        // project file.
        if (acl_project_lines::isWorkingCopy(active)) {
            if (auto fields = lastSecondFormBlock(active, tableName)) return std::move(*fields);
        }
        return forwardScan(active, tableName);
    } catch (const std::exception& error) {
        logTrace(logText("Error getting fields for table ", tableName, ": ", error.what()));
        return {};
    }
}

std::vector<AclTable> AclProjectParser::getAllTables(const std::string& projectPath) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "ACL project file does not exist: ")) return {};
        const bool workingCopy = acl_project_lines::isWorkingCopy(active);
        const auto lines = acl_project_lines::readWholeLines(active);
        std::vector<AclTable> tables;
        std::map<std::string, bool> secondFormByName;  // whether the name's recorded block was ^^AYOUT
        std::size_t i = 0;
        while (i < lines.size()) {
            const std::string_view line = trimmed(lines[i]);
            // A layout line without a record length counts as no header, so the loop moves on by
            // one line and passes its field lines over one at a time.
            const auto header = _isLayoutLine(line) ? _parseLayoutLine(line) : std::nullopt;
            if (!header) {
                ++i;
                continue;
            }
            const std::string& name = header->tableName;
            if (hasAclPrefix(name)) {
                i = acl_project_lines::nextHeaderLine(lines, i + 1);
                continue;
            }
            const bool second = isSecondForm(line);
            if (auto recorded = secondFormByName.find(name); recorded != secondFormByName.end()) {
                // Working copy: a later ^^AYOUT replaces an earlier one and a ^LAYOUT after a
                // ^^AYOUT is skipped. Project file: a ^^AYOUT replaces a ^LAYOUT and a repeated
                // ^LAYOUT is skipped. After any other pairing the block is added as well.
                const bool recordedSecond = recorded->second;
                // With both flags false the block is simply added. In a project file holding
                // ^LAYOUT, ^^AYOUT and ^^AYOUT for one name, the second block replaces the first,
                // and the third is added beside it because the recorded form is now ^^AYOUT. In a
                // working copy, a ^^AYOUT after a ^LAYOUT is added beside it.
                bool replace = false;
                bool skip = false;
                if (workingCopy && recordedSecond) {
                    replace = second;
                    skip = !second;
                    logTrace(logText((second ? "DEBUG: Found another ^^AYOUT for " + name +
                                               " - replacing with this one (LAST definition)"
                                         : "DEBUG: Skipping ^LAYOUT for " + name +
                                               " in .AC file - already have ^^AYOUT version")));
                } else if (!workingCopy && !recordedSecond) {
                    replace = second;
                    skip = !second;
                    logTrace(logText((second ? "DEBUG: Found ^^AYOUT for " + name + " in .ACL file - replacing ^LAYOUT"
                                         : "DEBUG: Skipping duplicate ^LAYOUT for " + name + " in .ACL file")));
                }
                if (skip) {
                    i = acl_project_lines::nextHeaderLine(lines, i + 1);
                    continue;
                }
                if (replace) {
                    // Removes all tables collected under the name so far. The replacement goes to
                    // the end of the list, so the order can differ from that of the first
                    // appearances, and if it has no fields the name is missing from the result.
                    std::erase_if(tables, [&](const AclTable& table) { return table.tableName == name; });
                }
            }
            // Recorded before the fields are read, so a block that yields no fields still decides
            // how later blocks of the same name are treated.
            secondFormByName[name] = second;
            const std::size_t end = acl_project_lines::nextHeaderLine(lines, i + 1);
            AclTable table{name, {}, header->recordLength};
            readPhysicalFields(lines, i + 1, end, name, table.fields);
            if (!table.fields.empty()) tables.push_back(std::move(table));
            i = end;
        }
        return tables;
    } catch (const std::exception& error) {
        logTrace(logText("Error getting all tables: ", error.what()));
        return {};
    }
}

// Reads and parses the whole file on every call, so a caller that needs several tables does better
// with one getAllTables. Where that list holds a name twice, the first entry is returned.
std::optional<AclTable> AclProjectParser::getTable(const std::string& projectPath, const std::string& tableName) {
    try {
        for (auto& table : getAllTables(projectPath)) {
            if (table.tableName == tableName) return std::move(table);
        }
        logTrace(logText("Table ", tableName, " not found"));
        return std::nullopt;
    } catch (const std::exception& error) {
        logTrace(logText("Error getting table ", tableName, ": ", error.what()));
        return std::nullopt;
    }
}

// Keeps what getAllTables filters: repeated names, ACLPRE_ tables and both header forms each give
// their own entry, in file order and without regard to working copies. It also reads computed
// fields with their formulas. Blocks without fields are left out here too.
std::vector<AclTable> AclProjectParser::parseAclFile(const std::string& projectPath) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "Error: ACL file does not exist: ")) return {};
        const auto lines = acl_project_lines::readWholeLines(active);
        std::vector<AclTable> tables;
        std::size_t layoutLines = 0;
        std::size_t i = 0;
        while (i < lines.size()) {
            const std::string_view line = trimmed(lines[i]);
            if (!_isLayoutLine(line)) {
                ++i;
                continue;
            }
            ++layoutLines;
            const auto header = _parseLayoutLine(line);
            if (!header) {
                logTrace(logText("Could not extract table name from line: ", line));
                ++i;
                continue;
            }
            logTrace(logText("Found table: ", header->tableName, " at line ", (i + 1), ", record length: ", header->recordLength));
            AclTable table{header->tableName, {}, header->recordLength};
            std::optional<std::string> pendingName;
            // Declared outside the try because the handler below continues from the line that
            // failed.
            std::size_t k = i + 1;
            try {
                while (k < lines.size()) {
                    const std::string_view fieldLine = trimmed(lines[k]);
                    if (isHeaderLine(fieldLine)) break;
                    // Has to come before the physical pattern, since a line such as "Tax COMPUTED
                    // 2 5" would match that as well, with COMPUTED as its type word. A second name
                    // line replaces a name still pending.
                    if (auto name = computedNameOf(fieldLine)) {
                        pendingName = std::move(name);
                        ++k;
                        continue;
                    }
                    if (pendingName && !fieldLine.empty() && fieldLine.front() == '*') {
                        auto field = computedFromMetadata(*pendingName, fieldLine, std::nullopt);
                        if (!field) {  // the name stays pending
                            ++k;
                            continue;
                        }
                        // The formula takes in the rest of the block, later field lines included.
                        // k lands on the line that ended it and is examined again: a header leaves
                        // the loop, an empty line is stepped over.
                        k = readWholeBlockFormula(lines, k, field->computedFormula);
                        table.fields.push_back(std::move(*field));
                        pendingName.reset();
                        continue;
                    }
                    if (!fieldLine.empty() && fieldLine.front() != '*') {
                        if (auto field = fieldFromLine(fieldLine)) table.fields.push_back(std::move(*field));
                    }
                    ++k;
                }
            } catch (const AclLayoutNumberError& error) {
                logTrace(logText("Error parsing fields for table ", table.tableName, ": ", error.what()));
                // Fields read before the bad number are kept and the rest of the block is skipped.
                // The search starts after the failing line, so the loop always advances.
                k = acl_project_lines::nextHeaderLine(lines, k + 1);
            }
            if (table.fields.empty()) {
                logTrace(logText("No fields found for table: ", table.tableName));
            } else {
                logTrace(logText("Found ", table.fields.size(), " fields for table: ", table.tableName));
                tables.push_back(std::move(table));
            }
            // k is the line that ended the block, not the one after it, because that line may
            // itself be the next layout header. It is at least i + 1, so the outer loop cannot
            // stall.
            i = k;
        }
        logTrace(logText("Found ", layoutLines, " table definitions in ACL file"));
        logTrace(logText("Successfully parsed ", tables.size(), " tables with fields"));
        return tables;
    } catch (const std::exception& error) {
        logTrace(logText("Error parsing ACL file: ", error.what()));
        return {};
    }
}

}  // namespace fernhollow
