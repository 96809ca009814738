#include "core/sql_generators/csv_statement_shape.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// A cursor over the reader call's text.
class ReaderArgs {
public:
    ReaderArgs(const std::string& text, std::size_t at) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool take(const std::string& word) {
        skipBlanks();
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }
    // A text in `quote`s, a doubled one standing for itself: a literal, or a quoted name.
    std::optional<std::string> literal(char quote = '\'') {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != quote) return std::nullopt;
        std::string out;
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] != quote) {
                out += text_[at_];
            } else if (at_ + 1 < text_.size() && text_[at_ + 1] == quote) {
                out += quote;
                ++at_;
            } else {
                ++at_;
                return out;
            }
        }
        return std::nullopt;
    }
    std::string word() {
        skipBlanks();
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
        return text_.substr(start, at_ - start);
    }

private:
    const std::string& text_;
    std::size_t at_;
};

// The reader's path pattern back to the path: "[*]" is "*".
std::string pathOfPattern(const std::string& pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '[' && i + 2 < pattern.size() && pattern[i + 2] == ']') {
            out += pattern[i + 1];
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

struct PositionalReader {
    std::string path;
    CsvTextShape shape;
    std::string delimiter = ",";
    bool header = true;
    int skip = 0;
    std::vector<std::pair<std::string, std::string>> columns;  // name, type
    std::size_t columnsBegin = 0;                              // the "{...}" in the statement
    std::size_t columnsEnd = 0;
};

bool isFillerName(const std::string& name, std::size_t place) {
    const std::string base = "unnamed_" + std::to_string(place + 1);
    return name == base || (name.size() > base.size() && name.compare(0, base.size() + 1, base + "_") == 0);
}

std::optional<PositionalReader> readPositionalReader(const std::string& statement) {
    if (!config_text::startsWith(config_text::trim(statement), "CREATE OR REPLACE TABLE main.")) return std::nullopt;
    const std::size_t call = statement.find("FROM read_csv(");
    if (call == std::string::npos) return std::nullopt;
    ReaderArgs args(statement, call + std::string("FROM read_csv(").size());
    PositionalReader reader;
    if (args.take(std::string(kCsvTextFileSqlFunction) + "(")) {
        const auto path = args.literal();
        const auto encoding = args.take(",") ? args.literal() : std::nullopt;
        if (!path || !encoding) return std::nullopt;
        reader.path = *path;
        reader.shape.encoding = textEncodingFromName(*encoding);
        while (!args.take(")")) {
            if (!args.take(",") || !args.literal()) return std::nullopt;
        }
    } else if (const auto pattern = args.literal()) {
        reader.path = pathOfPattern(*pattern);
    } else {
        return std::nullopt;
    }
    bool byPosition = false;
    while (args.take(",")) {
        const std::string key = args.word();
        if (!args.take("=")) return std::nullopt;
        if (key == "columns") {
            args.skipBlanks();
            reader.columnsBegin = args.at();
            if (!args.take("{")) return std::nullopt;
            do {
                const auto name = args.literal();
                const auto type = args.take(":") ? args.literal() : std::nullopt;
                if (!name || !type) return std::nullopt;
                reader.columns.emplace_back(*name, *type);
            } while (args.take(","));
            if (!args.take("}")) return std::nullopt;
            reader.columnsEnd = args.at();
            continue;
        }
        args.skipBlanks();
        std::string value;
        if (const auto text = args.literal()) {
            value = *text;
        } else {
            value = args.word();
        }
        if (key == "delim") reader.delimiter = value;
        if (key == "header") reader.header = value == "true";
        if (key == "skip") reader.skip = std::atoi(value.c_str());
        if (key == "quote") reader.shape.quote = value.empty() ? '\0' : value.front();
        if (key == "encoding") reader.shape.encoding = textEncodingFromName(value);
        if (key == "auto_detect") byPosition = value == "false";
    }
    if (!args.take(")") || !byPosition || reader.columns.empty()) return std::nullopt;
    return reader;
}

std::string tableOf(const std::string& statement) {
    const std::string head = "CREATE OR REPLACE TABLE main.";
    ReaderArgs name(statement, statement.find(head) + head.size());
    return name.literal('"').value_or("");
}

std::string changedMessage(const std::string& path, const std::string& details, const std::string& statement) {
    return importColumnsChangedMessage(path, details, tableOf(statement), kImportAgainAdvice);
}

}  // namespace

CsvStatementShape csvStatementAgainstFile(const std::string& statement) {
    CsvStatementShape out{statement, std::nullopt};
    const auto reader = readPositionalReader(statement);
    if (!reader) return out;
    const std::size_t skip = static_cast<std::size_t>(std::max(0, reader->skip));
    CsvFileHead head;
    try {
        head = readCsvFileHead(reader->path, skip + 1, reader->shape);
    } catch (const CsvFileReadError&) {
        return out;  // the reader says what is wrong with the file
    }
    if (head.lines.size() <= skip) return out;
    const std::vector<std::string> cells = parseDelimitedCsvLine(head.lines[skip], reader->delimiter, reader->shape.quote);
    const std::size_t width = reader->columns.size();
    if (!reader->header) {
        if (cells.size() != width) {
            out.message = changedMessage(reader->path,
                                         "it has " + std::to_string(cells.size()) +
                                             " columns where the import was saved with " + std::to_string(width),
                                         statement);
        }
        return out;
    }
    const std::vector<std::string> now = uniqueCsvColumnNames(csvWizardColumnNames(cells));
    // The places the import named; the others are columns it left out, whose names it did not keep.
    std::vector<std::string> named;
    std::vector<std::size_t> namedPlaces;
    for (std::size_t p = 0; p < width; ++p) {
        if (isFillerName(reader->columns[p].first, p)) continue;
        named.push_back(reader->columns[p].first);
        namedPlaces.push_back(p);
    }
    const std::vector<std::ptrdiff_t> places = columnPlacesByName(named, now);
    bool same = now.size() == width;
    for (std::size_t k = 0; same && k < named.size(); ++k) same = places[k] == static_cast<std::ptrdiff_t>(namedPlaces[k]);
    if (same) return out;
    std::vector<std::string> gone;
    for (std::size_t k = 0; k < named.size(); ++k) {
        if (places[k] < 0) gone.push_back("\"" + named[k] + "\"");
    }
    if (!gone.empty() || now.size() != width) {
        std::string details;
        if (!gone.empty()) details = "missing " + config_text::join(gone, ", ");
        if (now.size() != width) {
            if (!details.empty()) details += "; ";
            details += "it has " + std::to_string(now.size()) + " columns where the import was saved with " +
                       std::to_string(width);
        }
        out.message = changedMessage(reader->path, details, statement);
        return out;
    }
    // The same columns moved: the layout in the file's order now, the left-out places in theirs.
    std::vector<std::optional<std::pair<std::string, std::string>>> layout(width);
    for (std::size_t k = 0; k < named.size(); ++k) layout[static_cast<std::size_t>(places[k])] = reader->columns[namedPlaces[k]];
    std::size_t filler = 0;
    for (auto& slot : layout) {
        if (slot) continue;
        while (!isFillerName(reader->columns[filler].first, filler)) ++filler;
        slot = reader->columns[filler++];
    }
    std::string list;
    for (const auto& slot : layout)
        list += (list.empty() ? "" : ", ") + duckDbSqlStringLiteral(slot->first) + ": " + duckDbSqlStringLiteral(slot->second);
    out.statement = statement.substr(0, reader->columnsBegin) + "{" + list + "}" + statement.substr(reader->columnsEnd);
    return out;
}

}  // namespace fernhollow
