/*
 * Scans sheet markup in a single forward pass, with place_ recording which element the text is
 * inside and an XlsxRowAssembler collecting cells until a row ends. feed joins any element cut by
 * the previous chunk to the new bytes, scan repeats scanOne until the bytes run out or something
 * ends the reading, and scanOne sends markup to scanTag and character data to scanText. A step
 * that finds its element cut changes neither the position, place_ nor the assembler, so the same
 * bytes can be read again once more have arrived. Markup outside the narrow accepted form ends the
 * scan as unusual rather than being guessed at.
 */
#include "core/importers/excel/xlsx_sheet_scanner.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/importers/excel/xml_event_reader.h"
#include "core/utils/text_encoding.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

// An element cut by the chunk is held until its end comes; one longer than this is no cell the
// assembler would take, and the general reader says so.
constexpr std::size_t kLongestHeldElement = 2 * kXlsxMaxCellText + (std::size_t{1} << 16);

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_'; }
// The colon is left out on purpose: an element name stops at it, so a prefixed tag such as <x:row>
// fails in the attribute loop of scanTag. Attribute names, which may carry a prefix, add the colon
// there.
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// A code point XML allows as a character.
bool isXmlChar(std::uint32_t c) {
    // The gap from 0xD800 to 0xDFFF keeps out the surrogates, so a reference such as &#xD800;
    // yields no character.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference stands for ("lt", "#233", "#xE9"); none when the scanner leaves it
// to the general reader.
std::optional<std::uint32_t> referencedCharacter(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    // Only a lowercase x marks hexadecimal; with "#X41" the X is taken for a decimal digit and the
    // reference yields none.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits cannot overflow the 32-bit value: the largest are FFFFFFFF in hexadecimal and
    // 99999999 in decimal. Longer references, even ones padded with zeros, are left to the general
    // reader.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // For "#xE9" the value goes 0, then 14, then 14 * 16 + 9 = 233.
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (!isXmlChar(value)) return std::nullopt;
    return value;
}

// The length of the UTF-8 character at `at` when it is one XML allows, else 0.
std::size_t xmlCharacterLength(const char* at, const char* end) {
    const auto lead = static_cast<unsigned char>(*at);
    // A lead below 0xC0 is a continuation byte with no start, or plain ASCII, and gets length 0.
    // The lead only gives the expected length; the bytes after it are checked below.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(end - at) < length) return 0;
    if (!isValidUtf8(std::string_view(at, length))) return 0;
    // U+FFFE and U+FFFF are no characters.
    if (lead == 0xEF && static_cast<unsigned char>(at[1]) == 0xBF && static_cast<unsigned char>(at[2]) >= 0xBE) return 0;
    return length;
}

// A name against a word, the length known at compile time (no call to memcmp).
template <std::size_t N>
bool isWord(std::string_view name, const char (&word)[N]) {
    // N counts the terminating zero of the literal, so "row" has N = 4 and three bytes are
    // compared. The size test comes first and keeps memcmp within the name.
    return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

// Tab and newline count here too, although scanText then copies them unchanged. '<' is not
// included, so each loop that uses this tests for it separately.
bool needsCare(unsigned char c) { return c == '&' || c == ']' || c < 0x20 || c >= 0x80; }

}  // namespace

// Both arguments are kept by reference and must outlive the scanner.
XlsxSheetScanner::XlsxSheetScanner(XlsxRowAssembler& rows, const XlsxSheetReader::RowSink& onRow)
    : rows_(rows), onRow_(onRow) {}

// Only after Outcome::more may another chunk be fed: with any other outcome the unread tail is not
// kept, so the scan cannot be resumed.
XlsxSheetScanner::Outcome XlsxSheetScanner::feed(std::string_view chunk) {
    // The element the last chunk cut is completed from this one's head, a piece at a time; the
    // rest of the chunk is read where it is.
    std::size_t from = 0;
    while (!pending_.empty()) {
        if (from == chunk.size()) return Outcome::more;
        const std::size_t held = pending_.size();
        // Each piece is at least as long as what is held, so a long element at least doubles the
        // held text every round, and rescanning it from its start stays in proportion to its
        // length.
        const std::size_t piece = std::min(chunk.size() - from, std::max<std::size_t>(held, 4096));
        pending_.append(chunk.substr(from, piece));
        const char* at = pending_.data();
        const Outcome outcome = scan(at, pending_.data() + pending_.size());
        if (outcome != Outcome::more) return outcome;
        const auto read = static_cast<std::size_t>(at - pending_.data());
        // The scan got past the old tail, so the rest of the piece can be read from the chunk
        // itself. With 10 bytes held and a piece of 4096, a scan that reads 4090 bytes has used
        // 4080 of the chunk, and reading goes on from there.
        if (read >= held) {
            from += read - held;
            pending_.clear();
        } else {
            pending_.erase(0, read);  // the element is still cut: the whole piece is held with it
            from += piece;
        }
    }
    if (from == chunk.size()) return Outcome::more;
    const char* at = chunk.data() + from;
    const char* end = chunk.data() + chunk.size();
    const Outcome outcome = scan(at, end);
    // The chunk belongs to the caller, so the cut element is copied before returning.
    if (outcome == Outcome::more) pending_.assign(at, end);
    return outcome;
}

XlsxSheetScanner::Outcome XlsxSheetScanner::scan(const char*& at, const char* end) {
    while (at < end) {
        switch (scanOne(at, end)) {
            case Step::done:
                continue;
            case Step::incomplete:
                // `at` still stands at the start of the cut element, so the difference is the
                // length held so far; this bounds what pending_ can grow to.
                return static_cast<std::size_t>(end - at) > kLongestHeldElement ? Outcome::unusual : Outcome::more;
            case Step::unusual:
                return Outcome::unusual;
            case Step::refused:
                return Outcome::refused;
            case Step::stopped:
                return Outcome::stopped;
            case Step::sheetEnd:
                return Outcome::done;
        }
    }
    return Outcome::more;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanOne(const char*& at, const char* end) {
    if (*at == '<') return scanTag(at, end);
    // Only these three places hold character data. Elsewhere, as between <is> and <t>, anything
    // but whitespace is unusual.
    if (place_ == Place::value || place_ == Place::formula || place_ == Place::inlineText) return scanText(at, end);
    while (at < end && isXmlSpace(*at)) ++at;
    return at == end || *at == '<' ? Step::done : Step::unusual;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanText(const char*& at, const char* end) {
    // Most values are a few plain characters up to the '<' of their end tag.
    const char* p = at;
    while (p < end && *p != '<' && !needsCare(static_cast<unsigned char>(*p))) ++p;
    // Without the '<' the text may go on in the next chunk, so nothing is passed on yet: "12"
    // followed by "34</v>" reaches the assembler as 1234 in one call.
    if (p == end) return Step::incomplete;
    const char* stop = p;
    if (*p != '<') {
        stop = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!stop) return Step::incomplete;
    }
    std::string_view text(at, static_cast<std::size_t>(stop - at));
    if (p < stop) {
        // The plain run before the first special character is copied at once and the loop goes on
        // from there. For a&lt;b that is "a", then the reference adds '<', then "b" follows. Text
        // without special characters skips this and is passed as a view of the input.
        decoded_.assign(at, p);
        while (p < stop) {
            const auto c = static_cast<unsigned char>(*p);
            if (!needsCare(c)) {
                decoded_ += *p++;
            } else if (c == '&') {
                // The search ends at the next '<', so an ampersand without a semicolon cannot take
                // one from later markup.
                const auto* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(stop - p)));
                if (!semicolon) return Step::unusual;
                const auto character = referencedCharacter(std::string_view(p + 1, static_cast<std::size_t>(semicolon - p - 1)));
                if (!character) return Step::unusual;
                appendUtf8CodePoint(*character, decoded_);
                p = semicolon + 1;
            } else if (c == ']') {
                // XML does not allow "]]>" in character data; a single ']' or "]]" is ordinary
                // text.
                if (stop - p >= 3 && p[1] == ']' && p[2] == '>') return Step::unusual;
                decoded_ += *p++;
            } else if (c == '\t' || c == '\n') {
                decoded_ += *p++;
            } else if (c >= 0x80) {
                const std::size_t length = xmlCharacterLength(p, stop);
                if (length == 0) return Step::unusual;
                decoded_.append(p, length);
                p += length;
            } else {
                return Step::unusual;  // a control character, or a carriage return the general reader turns
            }
        }
        text = decoded_;
    }
    at = stop;
    // Formula text is dropped, but only after the checks above, so a bad character in a formula
    // still makes the sheet unusual.
    if (place_ == Place::formula) return Step::done;
    const bool appended = place_ == Place::inlineText ? rows_.appendInlineText(text) : rows_.appendText(text);
    return appended ? Step::done : Step::refused;
}

// A tag written exactly as `tag`, at `at`.
template <std::size_t N>
bool startsWith(const char* at, const char* end, const char (&tag)[N]) {
    // A tag cut by the end of the bytes, such as "</", does not match here; the general path then
    // reports it as incomplete.
    return static_cast<std::size_t>(end - at) >= N - 1 && std::memcmp(at, tag, N - 1) == 0;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanTag(const char*& at, const char* end) {
    // The tags without attributes, as workbooks write them, taken whole; any other form goes the
    // long way below to the same place.
    switch (place_) {
        case Place::cell:
            if (startsWith(at, end, "<v>")) {
                // A plain value and its end tag at once, when they are there.
                const char* p = at + 3;
                while (p < end && *p != '<' && !needsCare(static_cast<unsigned char>(*p))) ++p;
                // For <v>42</v> the value is taken in one step and place_ stays at cell. A value
                // that is cut or has a special character only has its start tag consumed, and
                // scanText takes the rest.
                if (startsWith(p, end, "</v>")) {
                    if (!rows_.appendText(std::string_view(at + 3, static_cast<std::size_t>(p - at - 3)))) return Step::refused;
                    at = p + 4;
                    return Step::done;
                }
                place_ = Place::value;
                at += 3;
                return Step::done;
            }
            if (startsWith(at, end, "</c>")) {
                rows_.endCell();
                place_ = Place::row;
                at += 4;
                return Step::done;
            }
            break;
        case Place::value:
            if (startsWith(at, end, "</v>")) {
                place_ = Place::cell;
                at += 4;
                return Step::done;
            }
            break;
        case Place::inlineText:
            if (startsWith(at, end, "</t>")) {
                place_ = Place::inlineString;
                at += 4;
                return Step::done;
            }
            break;
        default:
            break;
    }
    const char* p = at + 1;
    if (p == end) return Step::incomplete;
    const bool closing = *p == '/';
    if (closing) ++p;
    if (p == end) return Step::incomplete;
    // Comments, CDATA sections and processing instructions stop here, since '!' and '?' start no
    // name.
    if (!isNameStart(*p)) return Step::unusual;
    const char* nameStart = p;
    while (p < end && isNameChar(*p)) ++p;
    // A name that reaches the end may be unfinished: "<r" can still become "<row".
    if (p == end) return Step::incomplete;
    const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));

    if (closing) {
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Step::incomplete;
        if (*p != '>') return Step::unusual;
        const bool matches = place_ == Place::row            ? isWord(name, "row")
                             : place_ == Place::cell         ? isWord(name, "c")
                             : place_ == Place::value        ? isWord(name, "v")
                             : place_ == Place::formula      ? isWord(name, "f")
                             : place_ == Place::inlineString ? isWord(name, "is")
                             : place_ == Place::inlineText   ? isWord(name, "t")
                                                             : isWord(name, "sheetData");
        // The end tag must match the element place_ says is open, which is how nesting is checked
        // without a stack.
        if (!matches) return Step::unusual;
        at = p + 1;
        switch (place_) {
            case Place::sheetData:
                return Step::sheetEnd;
            case Place::row: {
                place_ = Place::sheetData;
                // The row is counted before the sink is called, so one for which the sink answers
                // false is included.
                ++handedOver_;
                const long long row = rows_.row();
                return onRow_(row, rows_.endRow()) ? Step::done : Step::stopped;
            }
            case Place::cell:
                rows_.endCell();
                place_ = Place::row;
                return Step::done;
            case Place::inlineText:
                place_ = Place::inlineString;
                return Step::done;
            default:
                // A value, a formula and an inline string all sit directly in a cell.
                place_ = Place::cell;
                return Step::done;
        }
    }

    std::size_t count = 0;
    bool empty = false;
    for (;;) {
        const char* before = p;
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Step::incomplete;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end) return Step::incomplete;
            if (p[1] != '>') return Step::unusual;
            p += 2;
            empty = true;
            break;
        }
        // An attribute must have whitespace before it, so a="1"b="2" is unusual, as is a
        // seventeenth attribute, which would not fit the array.
        if (p == before || count == kMostAttributes || !(isNameStart(*p) || *p == ':')) return Step::unusual;
        const char* attributeStart = p;
        while (p < end && (isNameChar(*p) || *p == ':')) ++p;
        const std::string_view attributeName(attributeStart, static_cast<std::size_t>(p - attributeStart));
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Step::incomplete;
        if (*p++ != '=') return Step::unusual;
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Step::incomplete;
        const char quote = *p++;
        if (quote != '"' && quote != '\'') return Step::unusual;
        const char* close = p;
        for (; close < end && *close != quote; ++close) {
            // References, whitespace the general reader turns into spaces, and other characters.
            const auto u = static_cast<unsigned char>(*close);
            // A '>' inside the quotes is let through, which is why the end of the tag cannot be
            // found by searching for the first '>'.
            if (u < 0x20 || u >= 0x80 || u == '<' || u == '&') return Step::unusual;
        }
        if (close == end) return Step::incomplete;
        for (std::size_t k = 0; k < count; ++k)
            if (attributes_[k].name == attributeName) return Step::unusual;  // the general reader refuses it
        // The views point into the bytes being scanned and hold only while this tag is handled.
        attributes_[count++] = {attributeName, std::string_view(p, static_cast<std::size_t>(close - p))};
        p = close + 1;
    }
    // r, s and t as the general reader finds them: the first attribute of that local name.
    std::optional<std::string_view> r, s, t;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string_view qualified = attributes_[k].name;
        const std::string_view local = qualified.size() == 1 ? qualified : XmlEventReader::localName(qualified);
        if (local.size() != 1) continue;
        // Any other letter falls to t here, but the condition below keeps it from being stored.
        // With r="A1" x:r="B2" the first one wins and r is A1.
        std::optional<std::string_view>& slot = local[0] == 'r' ? r : local[0] == 's' ? s : t;
        if ((local[0] == 'r' || local[0] == 's' || local[0] == 't') && !slot) slot = attributes_[k].value;
    }
    // The tag is whole from here on, so no step below can be incomplete and the assembler sees
    // each start tag once.
    at = p;
    switch (place_) {
        case Place::sheetData:
            if (!isWord(name, "row")) return Step::unusual;
            if (!rows_.startRow(r)) return Step::refused;
            // <row r="7"/> has no end tag to wait for, so it is handed over below and place_ stays
            // at sheetData.
            if (!empty) {
                place_ = Place::row;
                return Step::done;
            }
            ++handedOver_;
            return onRow_(rows_.row(), rows_.endRow()) ? Step::done : Step::stopped;
        case Place::row:
            if (!isWord(name, "c")) return Step::unusual;
            if (!rows_.startCell(r, s, t)) return Step::refused;
            // <c r="A1"/> is started and ended at once, keeping the assembler's start and end
            // calls paired.
            if (empty) rows_.endCell();
            else place_ = Place::cell;
            return Step::done;
        case Place::cell:
            if (isWord(name, "v")) {
                if (!empty) place_ = Place::value;
            } else if (isWord(name, "f")) {
                if (!empty) place_ = Place::formula;
            } else if (isWord(name, "is")) {
                if (!empty) place_ = Place::inlineString;
            } else {
                return Step::unusual;
            }
            return Step::done;
        case Place::inlineString:
            if (!isWord(name, "t")) return Step::unusual;
            if (!empty) place_ = Place::inlineText;
            return Step::done;
        default:
            return Step::unusual;  // an element inside a value
    }
}

}  // namespace fernhollow
