#include "core/importers/excel/xlsx_sheet_scanner.h"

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
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// A code point XML allows as a character.
bool isXmlChar(std::uint32_t c) {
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
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (!isXmlChar(value)) return std::nullopt;
    return value;
}

// The length of the UTF-8 character at `at` when it is one XML allows, else 0.
std::size_t xmlCharacterLength(const char* at, const char* end) {
    const auto lead = static_cast<unsigned char>(*at);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(end - at) < length) return 0;
    if (!isValidUtf8(std::string_view(at, length))) return 0;
    // U+FFFE and U+FFFF are no characters.
    if (lead == 0xEF && static_cast<unsigned char>(at[1]) == 0xBF && static_cast<unsigned char>(at[2]) >= 0xBE) return 0;
    return length;
}

bool needsCare(unsigned char c) { return c == '&' || c == ']' || c < 0x20 || c >= 0x80; }

}  // namespace

XlsxSheetScanner::XlsxSheetScanner(XlsxRowAssembler& rows, const XlsxSheetReader::RowSink& onRow)
    : rows_(rows), onRow_(onRow) {}

XlsxSheetScanner::Outcome XlsxSheetScanner::feed(std::string_view chunk) {
    // The chunk is read where it is; only the element it cuts is kept for the next one.
    const bool held = !pending_.empty();
    if (held) pending_.append(chunk);
    const char* at = held ? pending_.data() : chunk.data();
    const char* end = at + (held ? pending_.size() : chunk.size());
    while (at < end) {
        switch (scanOne(at, end)) {
            case Step::done:
                continue;
            case Step::incomplete:
                if (static_cast<std::size_t>(end - at) > kLongestHeldElement) return Outcome::unusual;
                if (held) {
                    pending_.erase(0, static_cast<std::size_t>(at - pending_.data()));
                } else {
                    pending_.assign(at, end);
                }
                return Outcome::more;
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
    pending_.clear();
    return Outcome::more;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanOne(const char*& at, const char* end) {
    if (*at == '<') return scanTag(at, end);
    if (place_ == Place::value || place_ == Place::formula || place_ == Place::inlineText) return scanText(at, end);
    while (at < end && isXmlSpace(*at)) ++at;
    return at == end || *at == '<' ? Step::done : Step::unusual;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanText(const char*& at, const char* end) {
    const auto* stop = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    if (!stop) return Step::incomplete;
    std::string_view text(at, static_cast<std::size_t>(stop - at));
    const char* p = at;
    while (p < stop && !needsCare(static_cast<unsigned char>(*p))) ++p;
    if (p < stop) {
        decoded_.assign(at, p);
        while (p < stop) {
            const auto c = static_cast<unsigned char>(*p);
            if (!needsCare(c)) {
                decoded_ += *p++;
            } else if (c == '&') {
                const auto* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(stop - p)));
                if (!semicolon) return Step::unusual;
                const auto character = referencedCharacter(std::string_view(p + 1, static_cast<std::size_t>(semicolon - p - 1)));
                if (!character) return Step::unusual;
                appendUtf8CodePoint(*character, decoded_);
                p = semicolon + 1;
            } else if (c == ']') {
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
    if (place_ == Place::formula) return Step::done;
    return rows_.appendText(text) ? Step::done : Step::refused;
}

XlsxSheetScanner::Step XlsxSheetScanner::scanTag(const char*& at, const char* end) {
    const char* p = at + 1;
    if (p == end) return Step::incomplete;
    const bool closing = *p == '/';
    if (closing) ++p;
    if (p == end) return Step::incomplete;
    if (!isNameStart(*p)) return Step::unusual;
    const char* nameStart = p;
    while (p < end && isNameChar(*p)) ++p;
    if (p == end) return Step::incomplete;
    const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));

    if (closing) {
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Step::incomplete;
        if (*p != '>') return Step::unusual;
        static constexpr std::string_view kEndOf[] = {"sheetData", "row", "c", "v", "f", "is", "t"};
        if (name != kEndOf[static_cast<int>(place_)]) return Step::unusual;
        at = p + 1;
        switch (place_) {
            case Place::sheetData:
                return Step::sheetEnd;
            case Place::row: {
                place_ = Place::sheetData;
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
        const auto* close = static_cast<const char*>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
        if (!close) return Step::incomplete;
        const std::string_view value(p, static_cast<std::size_t>(close - p));
        for (char c : value) {
            // References, whitespace the general reader turns into spaces, and other characters.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x80 || c == '<' || c == '&') return Step::unusual;
        }
        for (std::size_t k = 0; k < count; ++k)
            if (attributes_[k].name == attributeName) return Step::unusual;  // the general reader refuses it
        attributes_[count++] = {attributeName, XmlEventReader::localName(attributeName), value};
        p = close + 1;
    }
    const auto attribute = [&](std::string_view wanted) -> std::optional<std::string_view> {
        for (std::size_t k = 0; k < count; ++k)
            if (attributes_[k].localName == wanted) return attributes_[k].value;
        return std::nullopt;
    };
    at = p;
    switch (place_) {
        case Place::sheetData:
            if (name != "row") return Step::unusual;
            if (!rows_.startRow(attribute("r"))) return Step::refused;
            if (!empty) {
                place_ = Place::row;
                return Step::done;
            }
            ++handedOver_;
            return onRow_(rows_.row(), rows_.endRow()) ? Step::done : Step::stopped;
        case Place::row:
            if (name != "c") return Step::unusual;
            if (!rows_.startCell(attribute("r"), attribute("s"), attribute("t"))) return Step::refused;
            if (empty) rows_.endCell();
            else place_ = Place::cell;
            return Step::done;
        case Place::cell:
            if (name == "v") {
                if (!empty) place_ = Place::value;
            } else if (name == "f") {
                if (!empty) place_ = Place::formula;
            } else if (name == "is") {
                if (!empty) place_ = Place::inlineString;
            } else {
                return Step::unusual;
            }
            return Step::done;
        case Place::inlineString:
            if (name != "t") return Step::unusual;
            if (!empty) place_ = Place::inlineText;
            return Step::done;
        default:
            return Step::unusual;  // an element inside a value
    }
}

}  // namespace fernhollow
