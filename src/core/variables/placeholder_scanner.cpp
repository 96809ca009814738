/*
 * Finds "{{name}}" placeholders in one pass from left to right and labels each with the quoting,
 * comment or JSON context it stands in. Scanner tests for a placeholder at each offset before it
 * lets the character change its state, so a placeholder is skipped whole and its name never opens
 * a quote or a comment. Two JsonTrackers run beside that state, one for bare JSON and one for JSON
 * inside a single-quoted literal. The context is read from the state and the trackers just before
 * the placeholder is passed.
 */
#include "core/variables/placeholder_scanner.h"

#include <optional>

namespace fernhollow {
namespace {

// The placeholder at `position`, if one starts there: "{{", at least one non-"}", then "}}".
std::optional<size_t> placeholderLengthAt(const std::string& text, size_t position) {
    // compare() cuts its range at the end of the text, so a lone "{" as the last character is
    // simply no match. The position itself must not lie past the end.
    if (text.compare(position, 2, "{{") != 0) return std::nullopt;
    size_t end = position + 2;
    while (end < text.size() && text[end] != '}') ++end;
    // The first "}" ends the name, so "{{a}b}}" is no placeholder, and neither is "{{}}".
    if (end == position + 2 || text.compare(end, 2, "}}") != 0) return std::nullopt;
    return end + 2 - position;
}

// Follows JSON strings and nesting in a character stream (JSON text held in a SQL literal is
// fed with its doubled quotes already made single).
class JsonTracker {
public:
    // Only a text whose first non-blank character opens an object is followed as JSON, and only
    // up to that object's end: what follows it in the text is no part of the JSON, so a value
    // written there cannot make a later placeholder read as inside JSON.
    explicit JsonTracker(bool objectsOnlyAtStart = false) : objectsOnlyAtStart_(objectsOnlyAtStart) {}

    // The order of the tests matters: leading blanks and the first character decide whether the
    // text is followed at all, and string content is handled before brackets, so a "{" inside a
    // string does not change the depth.
    void feed(char c) {
        if (objectsOnlyAtStart_ && !started_) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return;
            started_ = true;
            if (c != '{') {
                disabled_ = true;
                return;
            }
        }
        if (disabled_) return;
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
            return;
        }
        if (c == '{' || c == '[') {
            ++depth_;
        } else if ((c == '}' || c == ']') && depth_ > 0) {
            // The two bracket kinds share one counter, and a closing one at depth 0 is ignored, so
            // the depth never goes negative.
            if (--depth_ == 0 && objectsOnlyAtStart_) disabled_ = true;
        } else if (c == '"' && depth_ > 0) {
            inString_ = true;
        }
    }
    bool inJson() const { return depth_ > 0 || inString_; }
    bool inString() const { return inString_; }

private:
    bool objectsOnlyAtStart_ = false;
    bool started_ = false;
    bool disabled_ = false;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

// JSON is not a state of its own: it is tracked within top and singleQuoted, and context()
// combines the two.
enum class State { top, lineComment, blockComment, singleQuoted, doubleQuoted };

class Scanner {
public:
    Scanner(const std::string& text, PlaceholderScanOptions options) : text_(text), options_(options) {}

    std::vector<PlaceholderOccurrence> run() {
        std::vector<PlaceholderOccurrence> found;
        size_t i = 0;
        while (i < text_.size()) {
            if (auto length = placeholderLengthAt(text_, i)) {
                // The 4 is both brace pairs: "{{vLimit}}" has length 10, so the name is the 6
                // characters from i + 2.
                found.push_back({i, *length, text_.substr(i + 2, *length - 4), context()});
                i += *length;
                continue;
            }
            i = step(i);
        }
        return found;
    }

private:
    PlaceholderContext context() const {
        switch (state_) {
            case State::lineComment: return PlaceholderContext::lineComment;
            case State::blockComment: return PlaceholderContext::blockComment;
            case State::doubleQuoted: return PlaceholderContext::doubleQuoted;
            case State::singleQuoted:
                if (quotedJson_.inString()) return PlaceholderContext::jsonStringInSingleQuoted;
                if (quotedJson_.inJson()) return PlaceholderContext::jsonValueInSingleQuoted;
                return PlaceholderContext::singleQuoted;
            case State::top:
                if (topJson_.inString()) return PlaceholderContext::jsonString;
                if (topJson_.inJson()) return PlaceholderContext::jsonValue;
                return PlaceholderContext::bare;
        }
        return PlaceholderContext::bare;
    }

    bool at(size_t i, const char* token) const { return text_.compare(i, std::char_traits<char>::length(token), token) == 0; }

    // Consumes the character(s) at i and returns the next offset.
    size_t step(size_t i) {
        const char c = text_[i];
        switch (state_) {
            case State::lineComment:
                if (c == '\n') state_ = State::top;
                return i + 1;
            case State::blockComment:
                // DuckDB nests block comments: "/* a /* b */" is still a comment.
                if (at(i, "/*")) {
                    ++commentDepth_;
                    return i + 2;
                }
                if (at(i, "*/")) {
                    if (--commentDepth_ == 0) state_ = State::top;
                    return i + 2;
                }
                return i + 1;
            case State::doubleQuoted:
                if (at(i, "\"\"")) return i + 2;
                if (c == '"') state_ = State::top;
                return i + 1;
            case State::singleQuoted:
                // The pair must be tested before the single quote, or the first half of an escaped
                // quote would end the literal.
                if (at(i, "''")) {
                    quotedJson_.feed('\'');
                    return i + 2;
                }
                if (c == '\'') {
                    state_ = State::top;
                    return i + 1;
                }
                quotedJson_.feed(c);
                return i + 1;
            case State::top:
                return stepTop(i);
        }
        return i + 1;
    }

    size_t stepTop(size_t i) {
        const char c = text_[i];
        if (topJson_.inString()) {
            topJson_.feed(c);
            return i + 1;
        }
        if (at(i, "--")) {
            state_ = State::lineComment;
            return i + 2;
        }
        if (at(i, "/*")) {
            state_ = State::blockComment;
            commentDepth_ = 1;
            return i + 2;
        }
        if (c == '\'') {
            state_ = State::singleQuoted;
            // Each literal gets a fresh tracker, so JSON left open in one literal does not leak
            // into the next.
            quotedJson_ = JsonTracker(true);
            return i + 1;
        }
        // Inside bare JSON a double quote goes to the tracker as a string start instead of opening
        // a quoted identifier.
        if (options_.topLevelJson && (topJson_.inJson() || c == '{')) {
            topJson_.feed(c);
            return i + 1;
        }
        if (c == '"') state_ = State::doubleQuoted;
        return i + 1;
    }

    const std::string& text_;
    PlaceholderScanOptions options_;
    State state_ = State::top;
    int commentDepth_ = 0;
    JsonTracker quotedJson_;
    JsonTracker topJson_;
};

}  // namespace

std::vector<PlaceholderOccurrence> scanPlaceholders(const std::string& text, PlaceholderScanOptions options) {
    return Scanner(text, options).run();
}

// Needs no context. It agrees with scanPlaceholders, because the scanner's two-character steps
// cover only comment and quote marks and so never pass over a "{{".
bool containsPlaceholderPattern(const std::string& text) {
    for (size_t i = text.find("{{"); i != std::string::npos; i = text.find("{{", i + 1)) {
        if (placeholderLengthAt(text, i)) return true;
    }
    return false;
}

}  // namespace fernhollow
