/*
 * Guesses field names, types and widths from the first lines of a delimited text file. Raw lines
 * are read first, then the header and sample rows are split, and each named column is judged by
 * its non-empty trimmed values. The result holds either the fields or a message to show, and
 * standard exceptions on the way are turned into such a message.
 */
#include "core/task_editors/csv_field_detection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/acl/acl_field_category.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

bool readsAsNumber(const std::string& text) {
    // Accepts "1.", ".5" and "1e5", but not "1,000" or the empty text.
    static const std::regex number(R"(^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$)");
    return std::regex_match(text, number);
}

bool isWholeNumber(const std::string& text) {
    static const std::regex whole(R"(^[-+]?\d+$)");
    return std::regex_match(text, whole);
}

}  // namespace

// Quotes may open anywhere in a value, not only at its start: a"b,c"d with a comma delimiter is
// one value, ab,cd. An empty line gives one empty value, and an empty delimiter never splits.
std::vector<std::string> splitCsvLine(const std::string& line, const std::string& delimiter) {
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote; the extra step keeps the second
            // from closing the section.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (!delimiter.empty() && line.compare(i, delimiter.size(), delimiter) == 0) {
            values.push_back(std::move(current));
            current.clear();
            // The loop adds the last step itself, so only the rest of a longer delimiter is
            // skipped here.
            i += delimiter.size() - 1;
        } else {
            current += c;
        }
    }
    values.push_back(std::move(current));
    return values;
}

std::variant<std::vector<AclField>, std::string> detectCsvFields(const std::string& path, const std::string& delimiter,
                                                                 int linesToIgnore) {
    try {
        if (!std::filesystem::exists(path)) return "File does not exist: " + path;
        std::ifstream in(path, std::ios::binary);
        // Enough for the ignored lines, the header and the rows after it, so a large file isn't
        // read to its end.
        const std::size_t wanted = static_cast<std::size_t>(std::max(0, linesToIgnore)) + 101;
        std::vector<std::string> lines;
        std::string line;
        char c;
        bool pending = false;
        while (lines.size() < wanted && in.get(c)) {
            if (c == '\n' || c == '\r') {
                // Takes "\r\n" as one line end; otherwise each pair would add an empty line.
                if (c == '\r' && in.peek() == '\n') in.get(c);
                lines.push_back(std::move(line));
                line.clear();
                pending = false;
            } else {
                line += c;
                pending = true;
            }
        }
        // Keeps a last line that has no line end after it.
        if (pending && lines.size() < wanted) lines.push_back(line);
        if (lines.empty()) return std::string("CSV file is empty");
        // The delimiter may arrive as a backslash and a t, which stands for a real tab.
        const std::string separator = delimiter == "\\t" ? "\t" : delimiter;
        const std::size_t start = std::min(static_cast<std::size_t>(std::max(0, linesToIgnore)), lines.size());
        if (start >= lines.size()) {
            // The count is capped at the lines read: ignoring 5 lines of a 3-line file reports 3.
            return "CSV has no rows after ignoring the first " + std::to_string(start) + " line(s)";
        }
        const std::vector<std::string> header = splitCsvLine(lines[start], separator);
        std::vector<std::vector<std::string>> samples;
        for (std::size_t i = start + 1; i < lines.size() && samples.size() < 99; ++i) {
            std::vector<std::string> values = splitCsvLine(lines[i], separator);
            // Rows of another length are dropped, which also keeps sample[column] below within
            // range.
            if (values.size() == header.size()) samples.push_back(std::move(values));
        }
        std::vector<AclField> fields;
        static const std::regex dateStart(R"(^\d{4}[-/]\d{2}[-/]\d{2})");
        for (std::size_t column = 0; column < header.size(); ++column) {
            const std::string name = config_text::trim(header[column]);
            if (name.empty()) continue;
            std::vector<std::string> values;
            for (const auto& sample : samples) {
                std::string value = config_text::trim(sample[column]);
                if (!value.empty()) values.push_back(std::move(value));
            }
            // Positions count the unnamed columns too: the header a,,b gives a position 1 and b
            // position 3.
            const int position = static_cast<int>(column) + 1;
            std::size_t longest = 0;
            for (const auto& value : values) longest = std::max(longest, value.size());
            if (values.empty()) {
                // With no values to judge by, the column becomes text of width 50.
                fields.emplace_back(name, normalizeAclFieldCategory("String"), position, 50);
            } else if (std::all_of(values.begin(), values.end(), readsAsNumber)) {
                // One value that isn't whole, such as "1.5" or "1e5", gives the whole column 2
                // decimals.
                const bool fractional = !std::all_of(values.begin(), values.end(), isWholeNumber);
                fields.emplace_back(name, normalizeAclFieldCategory("Numeric"), position, static_cast<int>(longest),
                                    fractional ? std::optional<int>(2) : std::nullopt);
            } else if (std::any_of(values.begin(), values.end(),
                                   [](const std::string& v) { return std::regex_search(v, dateStart); })) {
                fields.emplace_back(name, normalizeAclFieldCategory("Date"), position, 10);
            } else {
                fields.emplace_back(name, normalizeAclFieldCategory("String"), position,
                                    longest <= 50 ? 50 : static_cast<int>(longest) + 10);
            }
        }
        return fields;
    } catch (const std::exception& error) {
        return std::string("Error loading CSV fields: ") + error.what();
    }
}

}  // namespace fernhollow
