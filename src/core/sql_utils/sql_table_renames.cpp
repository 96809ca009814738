/*
 * Renames tables in SQL text without a full parser. splitSqlPieces cuts the text into adjoining
 * pieces, and TableRenamer first collects the names that CTEs and aliases define, then walks the
 * pieces once, tracking whether a table name is due, and stores new names on the pieces.
 * renameSqlTables joins the pieces again and copies the source text wherever no replacement was
 * set, so spacing, comments and literals come out unchanged.
 */
#include "core/sql_utils/sql_table_renames.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <vector>

#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_scan.h"

namespace fernhollow {
namespace {

enum class PieceKind { trivia, word, quotedName, text, punct };

// start and length point into the SQL text, which therefore has to stay alive until the pieces are
// joined. Whitespace and comments keep the default kind, trivia.
struct SqlPiece {
    PieceKind kind = PieceKind::trivia;
    std::size_t start = 0;
    std::size_t length = 0;
    std::string name;  // a word's or quoted name's text as the database reads it, lower case
    std::optional<std::string> replacement;
};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// The end of a $tag$ ... $tag$ string starting at `start`, or none when no dollar quote starts there.
std::optional<std::size_t> dollarQuotedEnd(std::string_view sql, std::size_t start) {
    // A digit ends the tag scan, so $1 is no dollar quote and its sign becomes punctuation, while
    // $$ is a quote with an empty tag.
    std::size_t i = start + 1;
    while (i < sql.size() && (isSqlWordChar(sql[i]) && !std::isdigit(static_cast<unsigned char>(sql[i])))) ++i;
    if (i >= sql.size() || sql[i] != '$') return std::nullopt;
    const std::string_view tag = sql.substr(start, i + 1 - start);
    const std::size_t close = sql.find(tag, i + 1);
    // Without a closing tag the string takes the rest of the text, as skipSqlQuoted does for an
    // unclosed quote.
    return close == std::string_view::npos ? sql.size() : close + tag.size();
}

std::vector<SqlPiece> splitSqlPieces(std::string_view sql) {
    std::vector<SqlPiece> pieces;
    std::size_t i = 0;
    while (i < sql.size()) {
        SqlPiece piece;
        piece.start = i;
        const char c = sql[i];
        // Every branch leaves end past i, so the loop advances and the pieces cover the text
        // without gaps.
        std::size_t end = i + 1;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end]))) ++end;
        } else if (startsWith(sql, i, "--")) {
            end = sql.find('\n', i);
            if (end == std::string_view::npos) end = sql.size();
        } else if (startsWith(sql, i, "/*")) {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'') {
            piece.kind = PieceKind::text;
            end = skipSqlQuoted(sql, i);
        } else if (c == '"') {
            piece.kind = PieceKind::quotedName;
            end = skipSqlQuoted(sql, i);
            std::string name;
            // The bound leaves out the closing quote; "a""b" gives the name a"b.
            for (std::size_t k = i + 1; k + 1 < end; ++k) {
                name += sql[k];
                if (sql[k] == '"') ++k;  // a doubled quote stands for one
            }
            piece.name = lowerAscii(name);
        } else if (c == '$' && dollarQuotedEnd(sql, i)) {
            piece.kind = PieceKind::text;
            end = *dollarQuotedEnd(sql, i);
        } else if (isSqlWordChar(c) || static_cast<unsigned char>(c) >= 0x80) {
            // Bytes from 0x80 on count as part of the word, so a name with accented letters stays
            // one piece and its ASCII part is not matched alone.
            piece.kind = PieceKind::word;
            while (end < sql.size() && (isSqlWordChar(sql[end]) || sql[end] == '$' ||
                                        static_cast<unsigned char>(sql[end]) >= 0x80))
                ++end;
            piece.name = lowerAscii(sql.substr(i, end - i));
        } else {
            piece.kind = PieceKind::punct;
        }
        piece.length = end - i;
        pieces.push_back(std::move(piece));
        i = end;
    }
    return pieces;
}

// Words after which a table name comes.
const std::set<std::string>& tableKeywords() {
    static const std::set<std::string> words = {"from", "join", "into", "update", "table", "copy", "describe",
                                                "summarize"};
    return words;
}

// Words that may stand between such a keyword and the table.
const std::set<std::string>& tableLeadWords() {
    static const std::set<std::string> words = {"if", "not", "exists", "only", "lateral"};
    return words;
}

// Words that end a FROM list.
const std::set<std::string>& clauseWords() {
    static const std::set<std::string> words = {"where",  "group",  "order",     "having", "limit",  "qualify",
                                                "window", "union",  "except",    "intersect", "on", "using",
                                                "set",    "values", "returning", "select", "offset"};
    return words;
}

// Decides whether a new name may replace a bare one without quotes: my_table may, while 2024_sales
// and a name with a blank may not.
bool isPlainName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(), isSqlWordChar);
}

// Keeps a view of the SQL and references to the pieces and the map, so all three must outlive
// run(). An index k counts the entries of significant_, not of pieces_; at() translates it.
class TableRenamer {
public:
    TableRenamer(std::string_view sql, std::vector<SqlPiece>& pieces, const std::map<std::string, std::string>& renames)
        : sql_(sql), pieces_(pieces), renames_(renames) {
        // With trivia left out, looking one or two places ahead or back works however the SQL is
        // spaced or commented.
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (pieces_[i].kind != PieceKind::trivia) significant_.push_back(i);
        }
        // Names the text gives things of its own shadow a table of that name: a CTE ("x AS (")
        // wherever it is named, an alias ("AS x") where it qualifies a column.
        for (std::size_t k = 0; k < significant_.size(); ++k) {
            if (at(k).kind != PieceKind::word || at(k).name != "as") continue;
            // "exists" covers CREATE TABLE IF NOT EXISTS x AS (...), where the word two places
            // before AS is exists and not table.
            const bool made = k > 1 && at(k - 2).kind == PieceKind::word &&
                              (tableKeywords().count(at(k - 2).name) || at(k - 2).name == "view" ||
                               at(k - 2).name == "exists");  // CREATE TABLE x AS (...) makes a table
            if (isPunct(k + 1, '(') && k > 0 && isName(k - 1) && !made) ctes_.insert(at(k - 1).name);
            else if (isName(k + 1)) aliases_.insert(at(k + 1).name);
        }
    }

    void run() {
        // step returns the last piece it used, so the loop goes on after a dotted chain and does
        // not look at it again from its middle.
        for (std::size_t k = 0; k < significant_.size(); ++k) k = step(k);
    }

private:
    // There is no range check here: isPunct and isName test k first, which lets callers ask about
    // places past the end.
    SqlPiece& at(std::size_t k) { return pieces_[significant_[k]]; }
    bool isPunct(std::size_t k, char c) {
        return k < significant_.size() && at(k).kind == PieceKind::punct && sqlChar(k) == c;
    }
    char sqlChar(std::size_t k) { return sql_[at(k).start]; }
    bool isName(std::size_t k) {
        return k < significant_.size() && (at(k).kind == PieceKind::word || at(k).kind == PieceKind::quotedName);
    }

    // A name without an entry in renames_ is left alone. The lookup uses the lower-case name,
    // while the new name is written in its own case.
    void rename(std::size_t k) {
        SqlPiece& piece = at(k);
        const auto found = renames_.find(piece.name);
        if (found == renames_.end()) return;
        const bool bare = piece.kind == PieceKind::word && isPlainName(found->second);
        piece.replacement = bare ? found->second : quoteTableName(found->second);
    }

    // Handles the piece at k and returns the index of the last piece it took.
    std::size_t step(std::size_t k) {
        SqlPiece& piece = at(k);
        if (piece.kind == PieceKind::punct) {
            const char c = sqlChar(k);
            if (c == '(') {
                ++depth_;
                expectTable_ = false;
            } else if (c == ')') {
                --depth_;
                // Leaving the parentheses that held a FROM ends its list: in "SELECT (SELECT a
                // FROM t), b" fromDepth_ is 1 and depth_ falls to 0, so the comma before b does
                // not announce a table.
                if (fromDepth_ && depth_ < *fromDepth_) fromDepth_.reset();
                expectTable_ = false;
            } else if (c == ',') {
                // Only a comma at the depth of the FROM brings a table: in "FROM t, f(a, b), u"
                // the one between a and b is at depth 1, so b is not taken for a table but u is.
                expectTable_ = fromDepth_ && *fromDepth_ == depth_;
            } else if (c == ';') {
                // The state starts afresh, so an unbalanced parenthesis in one statement does not
                // shift the depth of the next.
                depth_ = 0;
                fromDepth_.reset();
                expectTable_ = false;
            } else {
                expectTable_ = false;
            }
            return k;
        }
        if (piece.kind == PieceKind::word && tableKeywords().count(piece.name)) {
            expectTable_ = true;
            // Only FROM and JOIN open a list whose commas bring more tables; in "UPDATE t SET a =
            // 1, b = 2" the comma must not.
            if (piece.name == "from" || piece.name == "join") fromDepth_ = depth_;
            return k;
        }
        // The expectation stays set here, so "DROP TABLE IF EXISTS t" passes if and exists and
        // still finds t.
        if (piece.kind == PieceKind::word && expectTable_ && tableLeadWords().count(piece.name)) return k;
        if (piece.kind == PieceKind::word && clauseWords().count(piece.name)) {
            // A clause word inside deeper parentheses does not end the outer list.
            if (fromDepth_ && *fromDepth_ == depth_) fromDepth_.reset();
            expectTable_ = false;
            return k;
        }
        // A string in the table's place, as in FROM 'data.csv', uses up the expectation, so the
        // word after it is not renamed.
        if (!isName(k)) {
            expectTable_ = false;
            return k;
        }
        // A dotted chain of names: a table with its schema, or a column with its table.
        std::size_t last = k;
        while (isPunct(last + 1, '.') && isName(last + 2)) last += 2;
        const bool call = isPunct(last + 1, '(');
        // Each further name adds a dot and a name: for main.ledger.amount last is k + 4 and parts
        // is 3.
        const std::size_t parts = (last - k) / 2 + 1;
        if (expectTable_) {
            // A table of another schema is a different table and keeps its name. The part just
            // before the last decides, so db.main.t counts as well.
            const bool inMain = parts == 1 || (parts >= 2 && at(last - 2).name == "main");
            if (!call && inMain && !ctes_.count(at(last).name)) rename(last);
            // Cleared after one name, so the alias l in "FROM ledger l" is not taken for a table.
            expectTable_ = false;
        } else if (parts == 2 && !call && !ctes_.count(piece.name) && !aliases_.count(piece.name)) {
            rename(k);  // table.column
        }
        return last;
    }

    std::string_view sql_;
    std::vector<SqlPiece>& pieces_;
    const std::map<std::string, std::string>& renames_;
    std::vector<std::size_t> significant_;
    std::set<std::string> ctes_;
    std::set<std::string> aliases_;
    int depth_ = 0;
    // The parenthesis depth of the latest FROM or JOIN whose list is still open; empty when none
    // is.
    std::optional<int> fromDepth_;
    bool expectTable_ = false;
};

}  // namespace

std::string renameSqlTables(std::string_view sql, const std::map<std::string, std::string>& renames) {
    if (renames.empty()) return std::string(sql);
    std::vector<SqlPiece> pieces = splitSqlPieces(sql);
    TableRenamer(sql, pieces, renames).run();
    std::string out;
    out.reserve(sql.size());
    for (const SqlPiece& piece : pieces) {
        if (piece.replacement) out += *piece.replacement;
        else out.append(sql.substr(piece.start, piece.length));
    }
    return out;
}

}  // namespace fernhollow
