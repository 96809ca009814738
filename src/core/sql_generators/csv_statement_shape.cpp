/*
 * Replays a logged CSV import against a file that may have changed since, by parsing the
 * statement's text and not the SQL in general. readPositionalReader takes the read_csv call apart
 * into path, options and layout; csvStatementAgainstFile compares that layout with the file's head
 * before the run and gives back the statement, a rewritten one, or a message. After a failed run,
 * csvStatementPaddingShortRecords reads the same parts, counts the short records in the file and
 * adds the padding options. Text the parser does not recognize leaves the statement, or the
 * failure, as it stands.
 */
#include "core/sql_generators/csv_statement_shape.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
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
    // Keeps a reference to the text, so the string must outlive the cursor; `at` may be at most
    // its size.
    ReaderArgs(const std::string& text, std::size_t at) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Moves past `word` only when it stands there, though blanks before it are passed either way.
    // It compares a prefix, so a longer word that begins the same is taken too.
    bool take(const std::string& word) {
        skipBlanks();
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }
    // A text in `quote`s, a doubled one standing for itself: a literal, or a quoted name.
    std::optional<std::string> literal(char quote = '\'') {
        // Without an opening quote the cursor stays where the value begins, so a caller can go on
        // to try word() there.
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != quote) return std::nullopt;
        std::string out;
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] != quote) {
                out += text_[at_];
            } else if (at_ + 1 < text_.size() && text_[at_ + 1] == quote) {
                // Two quotes in a row are one character of the text: 'it''s' gives it's.
                out += quote;
                ++at_;
            } else {
                ++at_;
                return out;
            }
        }
        // The text ended before its closing quote.
        return std::nullopt;
    }
    // Letters, digits and underscores from the next non-blank on; empty when another character
    // stands there. An option with such a value then fails at the next take, and the whole
    // statement is left alone.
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
    // Any single bracketed character is undone, and its three characters are passed at once, so a
    // bracket that came out is not read again: "[[]1].csv" gives "[1].csv".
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

// What the statement's read_csv call says; the initial values stand for options it does not name.
// columnsBegin is the offset of "{" and columnsEnd the one just past "}", both in the untrimmed
// statement, so the layout can be cut out and replaced.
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

// `place` counts from 0 and the name from 1: at place 2 "unnamed_3" and "unnamed_3_1" are fillers,
// "unnamed_30" is not. The same name at another place counts as a real column.
bool isFillerName(const std::string& name, std::size_t place) {
    const std::string base = "unnamed_" + std::to_string(place + 1);
    return name == base || (name.size() > base.size() && name.compare(0, base.size() + 1, base + "_") == 0);
}

// Gives a reader only for a statement that creates a table in main, has auto_detect=false and
// lists at least one column. Options it does not know are parsed and passed over; anything it
// cannot parse gives nullopt, which callers take as "not such an import". Text after the call is
// not looked at.
std::optional<PositionalReader> readPositionalReader(const std::string& statement) {
    if (!config_text::startsWith(config_text::trim(statement), "CREATE OR REPLACE TABLE main.")) return std::nullopt;
    const std::size_t call = statement.find("FROM read_csv(");
    if (call == std::string::npos) return std::nullopt;
    ReaderArgs args(statement, call + std::string("FROM read_csv(").size());
    PositionalReader reader;
    // The path comes in one of two forms: plain, inside the application's SQL function, or
    // directly as a literal, where it is a pattern to be turned back.
    if (args.take(std::string(kCsvTextFileSqlFunction) + "(")) {
        const auto path = args.literal();
        const auto encoding = args.take(",") ? args.literal() : std::nullopt;
        if (!path || !encoding) return std::nullopt;
        reader.path = *path;
        reader.shape.encoding = textEncodingFromName(*encoding);
        // Further arguments must be literals but are not kept: the quote character is read from
        // read_csv's own option below.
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
        // The layout is neither a literal nor a word, so it is parsed here and skips the value
        // handling below.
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

// The quoted name after the prefix, or "" when it is not quoted. The prefix must be in the
// statement, which holds for one readPositionalReader accepted.
std::string tableOf(const std::string& statement) {
    const std::string head = "CREATE OR REPLACE TABLE main.";
    ReaderArgs name(statement, statement.find(head) + head.size());
    return name.literal('"').value_or("");
}

// The header's columns as the import's layout names them: a repeated name as the import made it
// unique ("Id", then "Id_2"), in the order the header holds the repeats; a blank cell by its blank
// text, wherever it stands. `blankNames`: the names the import gave blank cells beside "Column <n>"
// (one made unique beside a header cell of that text), lower-cased.
struct HeaderColumns {
    // One entry per header cell, in the file's order, so an index here is a place in the file; ""
    // marks a blank cell.
    std::vector<std::string> keys;
    std::set<std::string> blankNames;
};
// Expects trimmed cells, as a cell of spaces would not count as blank. Names are made unique while
// blank cells still carry their "Column <n>", as in the import, and only then emptied: "Id", "",
// "Id" becomes "Id", "", "Id_2".
HeaderColumns headerColumnKeys(const std::vector<std::string>& header) {
    HeaderColumns out{uniqueCsvColumnNames(csvWizardColumnNames(header)), {}};
    for (std::size_t j = 0; j < out.keys.size(); ++j) {
        if (!header[j].empty()) continue;
        out.blankNames.insert(config_text::toLower(out.keys[j]));
        out.keys[j].clear();
    }
    return out;
}

// A layout's name as the header's column: the wizard's name of a blank cell ("Column <n>", or it
// made unique) is a blank one when no column reads so.
std::string headerTextOfColumnName(const std::string& name, const HeaderColumns& header) {
    // The header is asked first: if a cell really reads "Column 3", that column is meant and the
    // name stays. Otherwise "" is returned, which matches the key of a blank cell.
    const std::string lower = config_text::toLower(name);
    const bool inHeader = std::any_of(header.keys.begin(), header.keys.end(),
                                      [&](const std::string& cell) { return config_text::toLower(cell) == lower; });
    return !inHeader && (isCsvBlankHeaderName(name) || header.blankNames.count(lower)) ? std::string() : name;
}

std::string changedMessage(const std::string& path, const std::string& details, const std::string& statement) {
    return importColumnsChangedMessage(path, details, tableOf(statement), kImportAgainAdvice);
}

}  // namespace

// Each early return leaves either the statement untouched or a message set; a note and a new
// layout come only after the last check that can refuse the file.
CsvStatementShape csvStatementAgainstFile(const std::string& statement) {
    CsvStatementShape out{statement, std::nullopt, {}};
    const auto reader = readPositionalReader(statement);
    if (!reader) return out;
    // A negative number would turn into a huge count once unsigned.
    const std::size_t skip = static_cast<std::size_t>(std::max(0, reader->skip));
    CsvFileHead head;
    try {
        // Lines past the header are read too, since a longer record among them adds columns to the
        // head.
        head = readCsvFileHead(reader->path, skip + kCsvSampleLines, reader->shape);
    } catch (const CsvFileReadError&) {
        return out;  // the reader says what is wrong with the file
    }
    // Nothing is left after the skipped lines, so there is no header or record to compare.
    if (head.lines.size() <= skip) return out;
    // Checked before the names are compared, or a misread header would be reported as renamed
    // columns.
    if (reader->header && reader->shape.encoding == TextEncoding::utf8) {
        const auto unreadable = csvHeaderNamesNotInItsEncoding(head, skip, reader->delimiter, reader->shape.quote);
        if (!unreadable.empty()) {
            out.message = csvHeaderEncodingRefusal(unreadable, reader->path, tableOf(statement), kCsvReplayEncodingAdvice);
            return out;
        }
    }
    const std::vector<std::string> cells = csvHeadColumnCells(head.lines, skip, reader->delimiter, reader->shape.quote);
    const std::size_t width = reader->columns.size();
    // Without names only the number of columns can show a change.
    if (!reader->header) {
        if (cells.size() != width) {
            out.message = changedMessage(reader->path,
                                         "it has " + std::to_string(cells.size()) +
                                             " columns where the import was saved with " + std::to_string(width),
                                         statement);
        }
        return out;
    }
    // The header's own text, a blank cell too; the layout names a blank header as the wizard did.
    std::vector<std::string> texts;
    for (const std::string& cell : cells) texts.push_back(trimmedHeaderName(cell));
    const HeaderColumns columns = headerColumnKeys(texts);
    const std::vector<std::string>& now = columns.keys;
    // The places the import named; the others are columns it left out, whose names it did not keep.
    std::vector<std::string> named;
    // Runs parallel to `named`: the place in the saved layout each named column came from.
    std::vector<std::size_t> namedPlaces;
    for (std::size_t p = 0; p < width; ++p) {
        if (isFillerName(reader->columns[p].first, p)) continue;
        named.push_back(headerTextOfColumnName(reader->columns[p].first, columns));
        namedPlaces.push_back(p);
    }
    // The named columns pass as all those seen only if no place has a filler name. Otherwise an
    // unknown column might be one the import left out, so none is reported as new.
    const SourceColumnCheck check =
        checkSourceColumns(named, named.size() == width ? std::optional(named) : std::nullopt, now, namedPlaces, width);
    const std::vector<std::ptrdiff_t>& places = check.places;
    // With the same width and each named column in its old place the layout still fits, whatever
    // the columns under filler names are called now.
    bool same = now.size() == width;
    for (std::size_t k = 0; same && k < named.size(); ++k) same = places[k] == static_cast<std::ptrdiff_t>(namedPlaces[k]);
    if (same) return out;
    std::string details = config_text::join(check.changes, "; ");
    // Fewer columns with every named one found: a column the import left out is gone.
    if (details.empty() && now.size() < width) {
        details = "it has " + std::to_string(now.size()) + " columns where the import was saved with " +
                  std::to_string(width);
    }
    if (!details.empty()) {
        out.message = changedMessage(reader->path, details, statement);
        return out;
    }
    // From here every named column has a place in the file.
    out.note = newColumnsNote(reader->path, check.added);
    // The same columns, moved or beside new ones: the layout in the file's order now, the other
    // places under filler names.
    std::vector<std::optional<std::pair<std::string, std::string>>> layout(now.size());
    // The cast relies on the check above: a column not found has place -1 and would have put an
    // entry in `changes`. With A, B saved and B, New, A in the file, B goes to slot 0 and A to
    // slot 2; slot 1 stays open for a filler.
    for (std::size_t k = 0; k < named.size(); ++k) layout[static_cast<std::size_t>(places[k])] = reader->columns[namedPlaces[k]];
    // Fillers must differ from the real names and from each other without regard to case, as
    // DuckDB compares names that way.
    std::set<std::string> taken;
    for (const std::size_t p : namedPlaces) taken.insert(config_text::toLower(reader->columns[p].first));
    for (std::size_t p = 0; p < layout.size(); ++p) {
        if (layout[p]) continue;
        std::string filler = "unnamed_" + std::to_string(p + 1);
        // If a named column is itself called "unnamed_3", the open third place becomes
        // "unnamed_3_1".
        for (int n = 1; taken.count(config_text::toLower(filler)); ++n)
            filler = "unnamed_" + std::to_string(p + 1) + "_" + std::to_string(n);
        taken.insert(config_text::toLower(filler));
        // VARCHAR takes whatever text the column holds, so a column that is not imported cannot
        // fail a conversion.
        layout[p] = std::make_pair(filler, std::string("VARCHAR"));
    }
    std::string list;
    for (const auto& slot : layout)
        list += (list.empty() ? "" : ", ") + duckDbSqlStringLiteral(slot->first) + ": " + duckDbSqlStringLiteral(slot->second);
    // Only the braces and what is between them change; the rest of the statement is kept character
    // for character.
    out.statement = statement.substr(0, reader->columnsBegin) + "{" + list + "}" + statement.substr(reader->columnsEnd);
    return out;
}

// Scans the whole file in pieces of 1 MiB, splitting records itself so that line breaks inside
// quotes do not end one. A file that cannot be opened gives a count of 0.
CsvShortRecords countCsvShortRecords(const std::string& path, const std::string& delimiter, char quote, int skip,
                                     bool header, std::size_t width) {
    CsvShortRecords found;
    std::ifstream in(path, std::ios::binary);
    if (!in) return found;
    int skipped = 0;
    // Without a header the first record after the skipped ones is already data.
    bool headerSeen = !header;
    std::string record;
    std::int64_t line = 1;        // the line being read
    std::int64_t recordLine = 1;  // the line the record began on
    // Called at each record's end; a record is used up as a skipped one, then as the header, and
    // only later ones are measured.
    const auto endRecord = [&] {
        if (skipped < skip) {
            ++skipped;
        } else if (!headerSeen) {
            headerSeen = true;
        } else if (!record.empty() && parseDelimitedCsvLine(record, delimiter, quote).size() < width) {
            // Only the first short record keeps its line and text, the text cut to 80 bytes.
            if (found.count++ == 0) {
                found.firstLine = recordLine;
                found.firstText = record.size() > 80 ? record.substr(0, 80) + "\u2026" : record;
            }
        }
        record.clear();
    };
    bool quoted = false;
    // Lives outside the loops, like `quoted` and `record`, so a CR at the end of one piece and the
    // LF at the start of the next still make one line end.
    bool afterReturn = false;
    std::string chunk(std::size_t{1} << 20, '\0');
    // The last read usually falls short and fails, but gcount still tells of bytes to handle.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (afterReturn) {
                afterReturn = false;
                if (c == '\n') continue;  // CR LF: one line end
            }
            if (c == '\n' || c == '\r') {
                ++line;
                afterReturn = c == '\r';
                if (!quoted) {
                    endRecord();
                    recordLine = line;
                    continue;
                }
            } else if (quote && c == quote) {
                // A doubled quote flips this twice and so changes nothing; a quote of '\0' turns
                // quoting off.
                quoted = !quoted;
            }
            record += c;
        }
    }
    // The last record may have no line end after it.
    if (!record.empty()) endRecord();
    return found;
}

// The two wordings give their numbers in opposite order, hence the swapped groups below. "Expected
// Number of Columns: 3 Found: 2" gives 3.
std::optional<std::size_t> csvShortRecordWidth(const std::string& engineMessage) {
    static const std::regex counts(R"(Expected Number of Columns: (\d+) Found: (\d+))");
    // The same said in the application's words (csvReaderFailureSentence).
    static const std::regex sentence(R"(of the file has (\d+) fields where the header has (\d+))");
    std::smatch match;
    std::size_t expected = 0;
    std::size_t found = 0;
    if (std::regex_search(engineMessage, match, counts)) {
        expected = std::stoull(match[1].str());
        found = std::stoull(match[2].str());
    } else if (std::regex_search(engineMessage, match, sentence)) {
        expected = std::stoull(match[2].str());
        found = std::stoull(match[1].str());
    }
    // Also covers a message that matches neither wording, where both are still 0, and a record
    // with too many fields.
    if (found >= expected) return std::nullopt;
    return expected;
}

// Adds the options just before each call's closing parenthesis and copies everything else as it
// is.
std::string csvReaderPaddingShortRecords(const std::string& sql) {
    static const std::string call = "read_csv(";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = sql.find(call); at != std::string::npos; at = sql.find(call, from)) {
        // Its closing parenthesis: past nested calls, literals and quoted names.
        std::size_t end = at + call.size();
        // The call's own opening parenthesis is already passed, so the ")" met at depth 0 is its
        // end.
        for (int depth = 0; end < sql.size(); ++end) {
            const char c = sql[end];
            if (c == '\'' || c == '"') {
                // Parentheses inside quotes must not count, as in 'a(1).csv'; the loop stops on
                // the closing quote.
                for (++end; end < sql.size() && !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c)); ++end) {
                    if (sql[end] == c) ++end;  // a doubled quote stands for itself
                }
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && depth-- == 0) {
                break;
            }
        }
        // A call that never closes is left as written, copied with the rest at the end.
        if (end >= sql.size()) break;
        const std::string args = sql.substr(at, end - at);
        // A call that already names null_padding keeps its own setting.
        out += sql.substr(from, at - from) + args +
               (args.find("null_padding=") == std::string::npos ? ", null_padding=true, parallel=false" : "");
        from = end;
    }
    return out + sql.substr(from);
}

std::string csvShortRecordsNote(const CsvShortRecords& found, const std::string& file) {
    return kCsvShortRecordsNoteStart + file + ": " + std::to_string(found.count) + ", the first on line " +
           std::to_string(found.firstLine) + " (\"" + found.firstText + "\"); their missing fields were left empty.";
}

// The cheap tests on the message and the statement come first, as counting reads the whole file. A
// statement that already has null_padding is turned down, so padding is not tried twice.
std::optional<CsvPaddedStatement> csvStatementPaddingShortRecords(const std::string& statement,
                                                                  const std::string& engineMessage) {
    const auto width = csvShortRecordWidth(engineMessage);
    if (!width || statement.find("null_padding=") != std::string::npos) return std::nullopt;
    const auto reader = readPositionalReader(statement);
    // The width in the message must be this layout's, or the failure belongs to something else.
    if (!reader || reader->columns.size() != *width) return std::nullopt;
    CsvShortRecords found;
    try {
        // Counts in the file the reader is given for this encoding and quote, while the note below
        // names the path from the statement.
        found = countCsvShortRecords(csvFileForReader(reader->path, reader->shape).path, reader->delimiter,
                                     reader->shape.quote, reader->skip, reader->header, *width);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (found.count == 0) return std::nullopt;
    return CsvPaddedStatement{csvReaderPaddingShortRecords(statement), csvShortRecordsNote(found, reader->path)};
}

}  // namespace fernhollow
