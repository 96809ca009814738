// A delimited file added to an ACL project as a table: a fixed-width data file beside the
// project file, the table's layout block and its ^FORMAT line.
#include <algorithm>
#include <functional>
#include <iostream>

#include "core/acl/acl_format_line.h"
#include "core/acl/acl_number_text.h"
#include "core/acl/acl_project_lines.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_rewrite.h"
#include "core/acl/acl_text.h"
#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using acl_format_line::padLeft;
using acl_format_line::padRight;
using acl_project_lines::trimmed;

// Rows that widenFieldsFromCsvData looks at. A wider value further down does not widen its field
// and is cut by storedCell.
constexpr std::size_t kWideningRows = 500;

// Turns a backslash followed by "t" into a real tab. A delimiter already converted comes through
// unchanged, so callers and helpers may both apply it.
std::string effectiveDelimiter(const std::string& delimiter) {
    return delimiter == "\\t" ? "\t" : delimiter;
}

// The ACL type a field is written with: its own type word, else the one of its category.
std::string writtenType(const AclField& field) {
    // A type word of blanks counts as none, so the category decides.
    if (field.aclFieldType && !config_text::trim(*field.aclFieldType).empty()) {
        return config_text::toUpper(config_text::trim(*field.aclFieldType));
    }
    return AclProjectParser::_convertCategoryToAclFieldType(field.type);
}

// Number fields have commas and dollar signs removed, are reformatted and stand at the right of
// their field; other types are trimmed and stand at the left.
bool isNumberType(const std::string& type) {
    return type == "PRINT" || type == "NUMERIC";
}

// A field of the category "Ignore" stands for a column that is read past: it keeps the columns
// after it in their places and is neither laid out nor stored.
bool isIgnored(const AclField& field) {
    // Looks at the category, not at the type word, and ignores case and surrounding blanks.
    return config_text::toUpper(config_text::trim(field.type)) == "IGNORE";
}

// Meant for the layout block. Code that matches cells to fields by index needs the full list, or
// the columns after an ignored one would shift.
std::vector<AclField> storedFields(const std::vector<AclField>& fields) {
    std::vector<AclField> stored;
    for (const auto& field : fields) {
        if (!isIgnored(field)) stored.push_back(field);
    }
    return stored;
}

// The data rows of a delimited file, one at a time: the first `ignore` lines skipped, blank lines
// skipped, the first remaining line taken as the header unless the file has none. Throws
// AclProjectReadError when a line is not valid UTF-8.
class DelimitedRows {
public:
    // A file without a header starts with the header already counted as seen, so its first row is
    // data. A negative skip count is treated as 0.
    DelimitedRows(const std::string& path, std::string delimiter, int ignore, bool header)
        : reader_(path), path_(path), delimiter_(std::move(delimiter)), toSkip_(std::max(ignore, 0)),
          headerSeen_(!header) {}

    // The order of the tests sets which line is which. With 2 lines to ignore and a header, the
    // first two lines go even if blank, the next line with text is the header, and the one after
    // it is the first row. Returns false at the end of the file and leaves cells as they were.
    bool next(std::vector<std::string>& cells) {
        std::string line;
        while (reader_.next(line)) {
            ++lineNumber_;
            // Runs before the skipping, so a bad byte in an ignored line also stops the read.
            // toDataFileText depends on this check, because it takes sequence lengths from the
            // lead byte.
            if (!isValidUtf8(line)) {
                throw AclProjectReadError(path_ + " is not valid UTF-8 text (line " + std::to_string(lineNumber_) + ")");
            }
            // Removes a byte order mark before the blank test and the split, or it would become
            // part of the first cell.
            if (config_text::startsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
            if (toSkip_ > 0) {
                --toSkip_;
                continue;
            }
            if (trimmed(line).empty()) continue;
            if (!headerSeen_) {
                headerSeen_ = true;
                continue;
            }
            cells = parseCsvLine(line, delimiter_);
            return true;
        }
        return false;
    }

private:
    acl_project_lines::LineReader reader_;
    std::string path_;
    std::string delimiter_;
    int toSkip_ = 0;
    bool headerSeen_ = false;
    // Counts skipped, blank and header lines too, so an error message names the line as it stands
    // in the file.
    std::size_t lineNumber_ = 0;
};

// A data file stores one byte per character (ISO 8859-1), so that every record is exactly the
// record length in bytes; characters beyond that set are stored as "?".
std::string toDataFileText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence, so a longer character is passed over
        // whole and leaves one "?" rather than several.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        const unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        // Lead bytes up to 0xC3 cover the characters up to U+00FF. For "é", C3 A9, the low bits 3
        // and 0x29 combine to 0xE9; the euro sign takes three bytes and becomes "?".
        out += (length == 2 && c <= 0xC3) ? static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)) : '?';
        i += length;
    }
    return out;
}

// The cell as it is stored in a field of that type, in data file characters, cut or filled to
// the field's length.
std::string storedCell(const std::string& cell, const AclField& field, const std::string& type) {
    // A negative length counts as 0; cast directly it would become an enormous size.
    const std::size_t length = static_cast<std::size_t>(std::max(field.length, 0));
    if (isNumberType(type)) {
        std::string text = toDataFileText(AclProjectParser::_csvCellForAclWidth(cell, field));
        // The cut comes after the conversion to one byte per character, so it cannot split a
        // character. A number too long for its field loses its last characters.
        text.resize(std::min(text.size(), length));
        return padLeft(text, length);
    }
    std::string text = config_text::trim(cell);
    // "2024-01-31 10:15" keeps "2024-01-31"; text without a space is kept whole, because substr
    // accepts npos as its count.
    if (type == "DATETIME") text = text.substr(0, text.find(' '));  // the date part
    text = toDataFileText(text);
    text.resize(std::min(text.size(), length));
    return padRight(text, length);
}

// Writes the data file's records to `target` (a new file); returns the record count.
std::size_t writeRecords(const std::string& csvPath, const std::string& delimiter, const std::vector<AclField>& fields,
                         int ignoreFirstRows, bool header, const fs::path& target) {
    // Expects start positions that are already set, and takes the length from the full list,
    // ignored fields included.
    const int recordLength = AclProjectParser::calculateRecordLength(fields);
    std::vector<std::string> types;
    // Worked out once before the rows are read; types[f] belongs to fields[f].
    for (const auto& field : fields) types.push_back(writtenType(field));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw AclProjectReadError("cannot open " + target.string() + " for writing");
    DelimitedRows rows(csvPath, effectiveDelimiter(delimiter), ignoreFirstRows, header);
    std::vector<std::string> cells;
    std::size_t count = 0;
    const std::size_t size = static_cast<std::size_t>(std::max(recordLength, 0));
    std::string record;
    while (rows.next(cells)) {
        // Starts each record as blanks, so nothing of the previous row remains and cells missing
        // from a short row stay blank.
        record.assign(size, ' ');
        // Cells beyond the last field are dropped. An ignored field is passed over in the loop but
        // still uses up its cell.
        for (std::size_t f = 0; f < std::min(fields.size(), cells.size()); ++f) {
            if (isIgnored(fields[f])) continue;
            const std::string value = storedCell(cells[f], fields[f], types[f]);
            // Positions count from 1, so position 1 is index 0. The signed type lets a position of
            // 0 give -1, which the range test below rejects.
            const long long start = static_cast<long long>(fields[f].startPosition) - 1;
            for (std::size_t c = 0; c < value.size(); ++c) {
                const long long at = start + static_cast<long long>(c);
                // Characters that fall outside the record are dropped, so the record keeps its
                // size whatever the positions are.
                if (at >= 0 && at < static_cast<long long>(size)) record[static_cast<std::size_t>(at)] = value[c];
            }
        }
        // Records follow each other with no line break between them; the record length alone
        // separates them.
        out << record;
        ++count;
    }
    // Flushing first brings out a failure of buffered writes, such as a full disk, while it can
    // still be reported.
    out.flush();
    if (!out) throw AclProjectReadError("cannot write " + target.string());
    return count;
}

// The name used for writing, renaming and cleaning up, for example "Sales.fil.fernhollow-saving".
// Staying in the target's folder keeps the later rename within one directory.
fs::path asideOf(const fs::path& target) {
    return target.parent_path() / (target.filename().string() + ".fernhollow-saving");
}

// Writes the data file beside its final place; the caller renames it over the old one.
bool writeDataFileAside(const std::string& csvPath, const std::string& delimiter, const std::vector<AclField>& fields,
                        int ignoreFirstRows, bool header, const fs::path& filPath) {
    std::error_code error;
    // The overload with an error code reports a failed check as "not a regular file" instead of
    // throwing outside the try block.
    if (!fs::is_regular_file(csvPath, error)) {
        std::cout << "Error: CSV file does not exist: " << csvPath << '\n';
        return false;
    }
    const fs::path aside = asideOf(filPath);
    try {
        // A bare file name has no parent path, so there is no folder to create.
        if (filPath.has_parent_path()) fs::create_directories(filPath.parent_path());
        const std::size_t records = writeRecords(csvPath, delimiter, fields, ignoreFirstRows, header, aside);
        std::cout << "Wrote " << records << " records to " << filPath.string() << '\n';
        return true;
    } catch (const std::exception& failure) {
        std::cout << "Error creating data file " << filPath.string() << ": " << failure.what() << '\n';
        // Removes the partial file. The output stream in writeRecords was closed when the
        // exception left that function, so the file is no longer held open.
        fs::remove(aside, error);
        return false;
    }
}

// Completes what writeDataFileAside began and must follow its success. The rename replaces an
// existing data file in one step; if it fails, the old file stays and the new one is removed.
bool moveAsideIntoPlace(const fs::path& filPath) {
    std::error_code error;
    fs::rename(asideOf(filPath), filPath, error);
    if (!error) return true;
    std::cout << "Error creating data file " << filPath.string() << ": " << error.message() << '\n';
    // Reuses the error variable, so the message has to be printed before this call.
    fs::remove(asideOf(filPath), error);
    return false;
}

// The project file is handled as lines, so a line break inside a name would split its entry in
// two. Prints the reason when it refuses.
bool namesAreStorable(const std::string& tableName, const std::vector<AclField>& fields) {
    bool storable = tableName.find_first_of("\r\n") == std::string::npos;
    for (const auto& field : fields) storable = storable && field.name.find_first_of("\r\n") == std::string::npos;
    if (!storable) std::cout << "Error saving table layout: a name must not contain a line break" << '\n';
    return storable;
}

// The ^LAYOUT line carries the record length, and one line per field follows with name, type,
// start and length. A NUMERIC field at 11 with length 12 and 2 decimals ends in "  11   12 2".
std::vector<std::string> layoutBlock(const std::string& tableName, const std::vector<AclField>& fields,
                                     int recordLength) {
    std::vector<std::string> block{"^LAYOUT   " + padRight(tableName, 71) + " " + std::to_string(recordLength) +
                                   " D.T,"};
    for (const auto& field : fields) {
        const std::string type = writtenType(field);
        std::string line = padRight(field.name, 20) + " " + padRight(type, 12) + " " +
                           padLeft(std::to_string(field.startPosition), 4) + " " +
                           padLeft(std::to_string(field.length), 4);
        // Absent or zero decimals are left out of the line altogether.
        if (field.decimals && *field.decimals > 0) line += " " + std::to_string(*field.decimals);
        if (type == "DATETIME") line += "   PICTURE \"YYYY-MM-DD\"";
        block.push_back(std::move(line));
    }
    return block;
}

// Finds the first ^LAYOUT line whose parsed name equals the table name; later ones for the same
// table are not looked at.
std::optional<std::size_t> layoutLineOf(const std::vector<std::string>& lines, const std::string& tableName) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (AclProjectParser::_isLayoutLine(line) && AclProjectParser::_parseLayoutLineForTableName(line) == tableName) {
            return i;
        }
    }
    return std::nullopt;
}


// The table's layout block replaces its first one, or is appended.
void applyLayout(std::vector<std::string>& lines, const std::string& tableName, const std::vector<AclField>& fields,
                 int recordLength) {
    const auto block = layoutBlock(tableName, fields, recordLength);
    if (const auto at = layoutLineOf(lines, tableName)) {
        // The search starts one line further down, or it would stop at this table's own ^LAYOUT
        // line. The old block is what lies between the two.
        const std::size_t end = acl_project_lines::nextHeaderLine(lines, *at + 1);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at), lines.begin() + static_cast<std::ptrdiff_t>(end));
        // The erase began at this index, so it still marks the place where the old block stood.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*at), block.begin(), block.end());
    } else {
        lines.insert(lines.end(), block.begin(), block.end());
    }
}

// The table's ^FORMAT line replaces its first one, or goes after the table's layout block.
void applyFormat(std::vector<std::string>& lines, const std::string& tableName, const std::string& dataFileName) {
    // The layout carries the same name as the table, and the directory is left empty.
    const std::string formatLine = acl_format_line::build(tableName, tableName, "", dataFileName);
    for (auto& line : lines) {
        // For a line that is no ^FORMAT line the result is empty, and an empty optional equals no
        // string.
        if (acl_format_line::tableNameOf(trimmed(line)) == tableName) {
            line = formatLine;
            return;
        }
    }
    // Looks for the layout block in the same lines, so a new table's block has to be in place
    // before this runs.
    if (const auto at = layoutLineOf(lines, tableName)) {
        const std::size_t end = acl_project_lines::nextHeaderLine(lines, *at + 1);
        // When the block is the last thing in the file there is no header to insert before, and
        // the line is appended below instead.
        if (end < lines.size()) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), formatLine);
            return;
        }
    }
    lines.push_back(formatLine);
}

}  // namespace

// Gives the text that a cell takes up in its field. Widening measures it and storedCell writes it
// for number fields, so the two must keep sharing it. "$1,234.5" becomes "1234.50" with 2 decimals
// and "1234.5" without.
std::string AclProjectParser::_csvCellForAclWidth(std::string_view cell, const AclField& field) {
    const std::string text = config_text::trim(cell);
    if (!isNumberType(writtenType(field))) return text;
    std::string bare;
    for (char c : text) {
        if (c != ',' && c != '$') bare += c;
    }
    const auto number = acl_number_text::parse(bare);
    // Text that is no number, such as "N/A", is kept rather than refused, though without its
    // commas and dollar signs.
    if (!number) return bare;
    if (field.decimals && *field.decimals > 0) return acl_number_text::fixed(*number, *field.decimals);
    return acl_number_text::shortest(*number);
}

// Places the fields end to end from position 1. Lengths 10, 0 and 5 start at 1, 11 and 11, so a
// field of length 0 takes no room.
std::vector<AclField> AclProjectParser::calculateFieldPositions(const std::vector<AclField>& fields) {
    std::vector<AclField> laidOut;
    int position = 1;
    for (const auto& field : fields) {
        AclField placed = field;
        placed.startPosition = position;
        position += field.length;
        laidOut.push_back(std::move(placed));
    }
    return laidOut;
}

// Looks just at the last field, so the fields must be in order of position. A last field at 11
// with length 5 gives 15.
int AclProjectParser::calculateRecordLength(const std::vector<AclField>& fields) {
    if (fields.empty()) return 0;
    return fields.back().startPosition + fields.back().length - 1;
}

// Reads the first rows and returns the fields with larger lengths where the data needs them.
// Positions are not touched, so calculateFieldPositions has to run afterwards.
std::vector<AclField> AclProjectParser::widenFieldsFromCsvData(const std::string& csvPath, const std::string& delimiter,
                                                               const std::vector<AclField>& fields,
                                                               int ignoreFirstRows, bool header) {
    std::error_code error;
    if (fields.empty() || !fs::is_regular_file(csvPath, error)) return fields;
    try {
        std::vector<int> widths;
        // Starting from the given lengths means that a field can grow but not shrink.
        for (const auto& field : fields) widths.push_back(field.length);
        DelimitedRows rows(csvPath, effectiveDelimiter(delimiter), ignoreFirstRows, header);
        std::vector<std::string> cells;
        std::size_t read = 0;
        while (read < kWideningRows && rows.next(cells)) {
            ++read;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (isIgnored(fields[f])) continue;
                // A row with too few cells counts as having empty ones, which leaves the width
                // alone.
                const std::string cell = f < cells.size() ? cells[f] : std::string();
                const int width = static_cast<int>(utf8Length(_csvCellForAclWidth(cell, fields[f])));
                widths[f] = std::max(widths[f], width);
            }
        }
        if (read == 0) return fields;
        std::vector<AclField> widened = fields;
        for (std::size_t f = 0; f < widened.size(); ++f) widened[f].length = widths[f];
        return widened;
    } catch (const std::exception& failure) {
        std::cout << "Error widening fields from " << csvPath << ": " << failure.what() << '\n';
        // A read failure is reported but does not stop the caller: it gets the fields back with
        // their original lengths.
        return fields;
    }
}

// Does not lay the fields out itself, so their start positions must be set already. The rename is
// attempted just when the file beside the target was written.
bool AclProjectParser::createFilFileFromCsv(const std::string& csvPath, const std::string& delimiter,
                                            const std::vector<AclField>& fields, int ignoreFirstRows,
                                            const std::string& filPath, bool header) {
    return writeDataFileAside(csvPath, delimiter, fields, ignoreFirstRows, header, filPath) &&
           moveAsideIntoPlace(filPath);
}

bool AclProjectParser::saveTableLayout(const std::string& projectPath, const std::string& tableName,
                                       const std::vector<AclField>& fields, std::optional<int> recordLengthOverride) {
    if (!namesAreStorable(tableName, fields)) return false;
    // The calculated length ends with the last field; the override serves records that are longer
    // than that.
    const int recordLength = recordLengthOverride.value_or(calculateRecordLength(fields));
    return acl_project_rewrite::rewriteWholeRead(projectPath, "saving table layout", [&](std::vector<std::string>& lines) {
        applyLayout(lines, tableName, fields, recordLength);
        return true;
    });
}

bool AclProjectParser::saveTableFormat(const std::string& projectPath, const std::string& tableName,
                                       const std::string& dataFileName) {
    // The empty field list limits the check to the table name.
    if (!namesAreStorable(tableName, {})) return false;
    // The file name stands in quotes on the ^FORMAT line, so a quote inside it would end it early.
    if (dataFileName.find_first_of("\r\n\"") != std::string::npos) {
        std::cout << "Error saving table format: the data file name must not contain a line break or a quote" << '\n';
        return false;
    }
    return acl_project_rewrite::rewriteWholeRead(projectPath, "saving table format", [&](std::vector<std::string>& lines) {
        applyFormat(lines, tableName, dataFileName);
        return true;
    });
}

// Cleans the names, widens and places the fields, writes the data file aside, rewrites the project
// file and then renames the data file into place. Exceptions end here as a printed message and
// false.
bool AclProjectParser::importCsvToAclProject(const std::string& projectPath, const std::string& csvPath,
                                             const std::string& delimiter, const std::vector<AclField>& fields,
                                             int ignoreFirstRows, const std::string& tableName, bool header) {
    try {
        const std::string table = sanitizeFieldName(tableName);
        std::vector<AclField> named;
        for (const auto& field : fields) {
            AclField renamed = field;
            renamed.name = sanitizeFieldName(field.name);
            // An ignored column takes no room in the record. Widening skips it too, so the length
            // stays 0 while the field keeps its index for the cells.
            if (isIgnored(field)) renamed.length = 0;
            named.push_back(std::move(renamed));
        }
        const std::string effective = effectiveDelimiter(delimiter);
        // Positions add up the lengths, so widening has to come first, or widened fields would
        // overlap their neighbours.
        const auto laidOut = calculateFieldPositions(widenFieldsFromCsvData(csvPath, effective, named, ignoreFirstRows, header));
        const int recordLength = calculateRecordLength(laidOut);
        const std::string dataFileName = table + ".fil";
        const fs::path filPath = acl_project_lines::projectFolder(acl_project_lines::writtenFilePath(projectPath)) /
                                 dataFileName;
        std::cout << "Importing " << csvPath << " into ACL table " << table << " (record length " << recordLength
                  << ")" << '\n';
        // The old data file stays until the project file holds the new layout, and the project
        // file is written once, so a failure on the way leaves the table as it was.
        if (!writeDataFileAside(csvPath, effective, laidOut, ignoreFirstRows, header, filPath)) return false;
        const bool written =
            acl_project_rewrite::rewriteWholeRead(projectPath, "saving table layout", [&](std::vector<std::string>& lines) {
                // Just the layout leaves the ignored fields out. The record length comes from the
                // full list and still fits, since those fields have length 0.
                applyLayout(lines, table, storedFields(laidOut), recordLength);
                // Follows applyLayout because a new ^FORMAT line is placed by finding the table's
                // layout block.
                applyFormat(lines, table, dataFileName);
                return true;
            });
        if (!written) {
            std::error_code error;
            // The project file was not rewritten, so the new data file is dropped and the old one
            // stays in use.
            fs::remove(asideOf(filPath), error);
            return false;
        }
        if (!moveAsideIntoPlace(filPath)) return false;
        std::cout << "Imported " << csvPath << " as ACL table " << table << '\n';
        return true;
    } catch (const std::exception& error) {
        std::cout << "Error importing CSV into ACL project: " << error.what() << '\n';
        return false;
    }
}

}  // namespace fernhollow
