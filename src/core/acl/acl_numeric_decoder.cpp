/*
 * Turns the bytes of a numeric field into decimal digits, a sign and display text.
 * decodeAclNumeric checks the length, logs the bytes and tries the decoders in turn; an
 * AclNumericFormatError from one of them is the signal to go on to the next, and a fixed fallback
 * ends the chain. Digits that were read have their leading zeros removed and then pass through
 * value, which places the point and the sign. decodeArbutusNumeric stands apart and shares just
 * the byte view as input.
 */
#include "core/acl/acl_numeric_decoder.h"

#include <cmath>

#include "core/acl/acl_data_log.h"

namespace fernhollow {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The cast to unsigned char matters where char is signed: a byte such as 0x82 would otherwise
// become a huge unsigned value and spoil the nibble tests.
unsigned byteAt(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

// Values below 16 give a single digit, so the same function serves nibbles and bytes: 0xD prints
// as "d" and 0x2C as "2c". hexPairs keeps both digits instead.
std::string hexByte(unsigned value) {
    if (value < 16) return std::string(1, kHexDigits[value]);
    return std::string{kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]};
}

std::string hexPairs(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        const unsigned b = byteAt(bytes, i);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    }
    return out;
}

bool isPrintable(unsigned b) { return b >= 32 && b <= 126; }

std::string printableCharacters(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) out += isPrintable(byteAt(bytes, i)) ? bytes[i] : '.';
    return out;
}

// These four bytes mark a negative number in readPrefix and also decide which decoder
// decodeAclNumeric tries first, so a change here affects both.
bool isCommaLike(unsigned b) { return b == 0x2C || b == 0x60 || b == 0x82 || b == 0x84; }

// A string of zeros, or an empty one, becomes "0", the form formatAclDecimalString expects for
// zero; "00120" becomes "120".
std::string withoutLeadingZeros(const std::string& digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// A negative zero keeps no minus at 0 and 1 decimals, but does at two or more ("-0.00").
std::string signed_(const std::string& text, bool negative) {
    return negative && text != "0" && text != "0.0" ? "-" + text : text;
}

// The text must be built before digits is moved into the result. Digits "12345", negative, with 2
// decimals give "-123.45". The negative flag is kept even where signed_ leaves the minus out of
// the text.
AclNumericValue value(std::string digits, bool negative, int decimals) {
    std::string text = signed_(formatAclDecimalString(digits, decimals), negative);
    return {std::move(digits), negative, std::move(text)};
}

// What the ACL-specific form answers for a field with nothing in it: "0.00" whatever the decimals.
AclNumericValue emptyField() { return {"0", false, "0.00"}; }

// Nothing is thrown here, and bigInt is "0" as for a real zero, so a caller can tell an unreadable
// field just by its text.
AclNumericValue rawFallback() {
    aclFilLog("DEBUG: Using raw numeric fallback");
    return {"0", false, "Unknown Format"};
}

struct Prefix {
    bool negative = false;
    // Index of the first byte after the prefix. It equals the field's length when the field is
    // nothing but a prefix, which the caller has to check before reading on.
    size_t digitsStart = 0;
};

// Needs at least one byte, since it reads byte 0 without a test.
Prefix readPrefix(std::string_view field) {
    const unsigned first = byteAt(field, 0);
    if (isCommaLike(first)) {
        aclFilLogLazy([&] {
            return "DEBUG: Detected comma-like character (0x" + hexByte(first) +
                   ") at start - treating as negative number";
        });
        return {true, 1};
    }
    // Must come before the plain 0x02 test below, which would otherwise take the first byte alone
    // and lose the negative mark. The size test guards the read of the second byte.
    if (first == 0x02 && field.size() > 1 && isCommaLike(byteAt(field, 1))) {
        aclFilLog("DEBUG: Detected comma-like character after metadata byte - treating as negative number");
        return {true, 2};
    }
    if (first == 0x02 || first == 0x03) return {false, 1};
    return {false, 0};
}

}  // namespace

std::string formatAclDecimalString(const std::string& digits, int decimals) {
    if (decimals < 1) return digits;
    if (digits == "0") return "0." + std::string(static_cast<size_t>(decimals), '0');
    std::string padded = digits;
    const auto places = static_cast<size_t>(decimals);
    // Adds zeros until one digit is left before the point: "5" with 2 decimals becomes "005" and
    // then "0.05".
    if (places >= padded.size()) padded.insert(0, places - padded.size() + 1, '0');
    padded.insert(padded.size() - places, 1, '.');
    return padded;
}

// Needs a length of at least 1 and a non-empty view, because the last byte is read at once. The
// bytes 12 34 5D with 2 decimals hold the digits 12345 and the sign D, which gives "-123.45".
AclNumericValue decodeStandardPackedDecimal(std::string_view bytes, int length, int decimals) {
    const std::string_view field = bytes.substr(0, static_cast<size_t>(length));
    const unsigned sign = byteAt(field, field.size() - 1) & 0xF;
    if (sign != 0xC && sign != 0xD && sign != 0xF) {
        throw AclNumericFormatError("Invalid sign nibble 0x" + hexByte(sign) + " in ACL packed number.");
    }
    std::string digits;
    digits.reserve(field.size() * 2);
    const size_t digitNibbles = field.size() * 2 - 1;  // the last nibble is the sign
    for (size_t n = 0; n < digitNibbles; ++n) {
        const unsigned b = byteAt(field, n / 2);
        // Even positions take the high nibble and odd ones the low nibble, so three bytes yield
        // five digits.
        const unsigned nibble = n % 2 == 0 ? b >> 4 : b & 0xF;
        if (nibble > 9) throw AclNumericFormatError("Invalid digit nibble 0x" + hexByte(nibble) + " in ACL packed number.");
        digits += static_cast<char>('0' + nibble);
    }
    return value(withoutLeadingZeros(digits), sign == 0xD, decimals);
}

std::optional<AclNumericValue> tryDecodeAclRightAlignedBcd(std::string_view rest, int decimals, bool negative) {
    while (!rest.empty() && rest.back() == '\0') rest.remove_suffix(1);
    // A field of nothing but padding is a plain zero, even when the prefix marked it negative.
    if (rest.empty()) return AclNumericValue{"0", false, formatAclDecimalString("0", decimals)};
    std::string digits;
    for (size_t i = 0; i < rest.size(); ++i) {
        const unsigned b = byteAt(rest, i);
        // Answers none instead of throwing, so that decodeAclSpecificFormat can still use the
        // digits before the bad byte.
        if ((b >> 4) > 9 || (b & 0xF) > 9) return std::nullopt;
        digits += static_cast<char>('0' + (b >> 4));
        digits += static_cast<char>('0' + (b & 0xF));
    }
    return value(withoutLeadingZeros(digits), negative, decimals);
}

// Works from the strictest reading to the loosest: a sign nibble at the end leads to the packed
// decoder, then the whole rest is tried as BCD, and last the leading BCD bytes are taken alone.
// Needs a non-empty field, as readPrefix does.
AclNumericValue decodeAclSpecificFormat(std::string_view bytes, int length, int decimals) {
    aclFilLog("DEBUG: Trying ACL-specific format");
    const std::string_view field = bytes.substr(0, static_cast<size_t>(length));
    const Prefix prefix = readPrefix(field);
    if (prefix.digitsStart >= field.size()) {
        aclFilLog("DEBUG: Field too short after removing prefix, appears to be empty");
        return emptyField();
    }
    const std::string_view rest = field.substr(prefix.digitsStart);
    aclFilLogLazy([&] {
        return "DEBUG: After removing prefix (startOffset: " + std::to_string(prefix.digitsStart) + "): " + hexPairs(rest);
    });

    const unsigned last = byteAt(rest, rest.size() - 1);
    const unsigned lastNibble = last & 0xF;
    aclFilLogLazy([&] { return "DEBUG: Last byte: 0x" + hexByte(last) + ", last nibble: 0x" + hexByte(lastNibble); });
    aclFilLogLazy([&] {
        return std::string("DEBUG: isNegative: ") + (lastNibble == 0xD ? "true" : "false") +
               ", isPositive: " + (lastNibble == 0xC || lastNibble == 0xF ? "true" : "false");
    });
    if (lastNibble == 0xC || lastNibble == 0xD || lastNibble == 0xF) {
        aclFilLog("DEBUG: Detected standard packed decimal format, using standard decoder");
        // Hands over the whole field, prefix included, not rest. A prefix such as 2C then fails on
        // its nibble C, and the error goes up to decodeAclNumeric.
        return decodeStandardPackedDecimal(field, length, decimals);
    }

    if (auto bcd = tryDecodeAclRightAlignedBcd(rest, decimals, prefix.negative)) {
        aclFilLog("DEBUG: Decoded using right-aligned BCD");
        return *bcd;
    }

    // Keeps the digits up to the first byte that is not BCD. For 2C 05 00 A1 with 2 decimals the
    // prefix means negative, A1 stops the loop, and "0500" becomes "-5.00".
    std::string digits;
    for (size_t i = 0; i < rest.size(); ++i) {
        const unsigned b = byteAt(rest, i);
        if ((b >> 4) > 9 || (b & 0xF) > 9) {
            aclFilLogLazy([&] { return "DEBUG: Stopping at byte 0x" + hexByte(b) + " - non-decimal data"; });
            break;
        }
        digits += static_cast<char>('0' + (b >> 4));
        digits += static_cast<char>('0' + (b & 0xF));
    }
    if (digits.empty()) {
        aclFilLog("DEBUG: No digits found, field appears to be empty");
        return emptyField();
    }
    aclFilLogLazy([&] { return "DEBUG: Raw extracted digits: " + digits; });
    const std::string meaningful = withoutLeadingZeros(digits);
    if (meaningful == "0") {
        aclFilLog("DEBUG: All digits are zeros, treating as zero value");
    } else {
        aclFilLogLazy([&] { return "DEBUG: Meaningful digits: " + meaningful; });
    }
    AclNumericValue result = value(meaningful, prefix.negative, decimals);
    aclFilLogLazy([&] {
        return "DEBUG: Final result: " + result.asString + " (isNegative: " + (prefix.negative ? "true" : "false") + ")";
    });
    return result;
}

AclNumericValue decodeAclNumeric(std::string_view bytes, int decimals, int length) {
    // A length below 1 is refused before the cast, which would turn a negative one into a huge
    // size. Past this point the field has at least one byte, as the decoders require.
    if (length < 1 || bytes.size() < static_cast<size_t>(length)) {
        throw AclNumericArgumentError("Invalid offset/length for provided byte array.");
    }
    const std::string_view field = bytes.substr(0, static_cast<size_t>(length));
    const unsigned first = byteAt(field, 0);
    aclFilLogLazy([&] {
        return "DEBUG: Decoding ACL field - length: " + std::to_string(length) + ", decimals: " + std::to_string(decimals);
    });
    aclFilLogLazy([&] { return "DEBUG: Raw bytes: " + hexPairs(field); });
    aclFilLogLazy([&] { return "DEBUG: Raw bytes as characters: " + printableCharacters(field); });
    aclFilLogLazy([&] {
        return "DEBUG: First byte: 0x" + hexByte(first) + " (" + std::to_string(first) + ") - character: " +
               (isPrintable(first) ? std::string(1, field[0]) : std::string("non-printable"));
    });
    // Adds a log line and nothing more; the order of the decoders is settled by isCommaLike below.
    if (first == 0x2C || first == 0x82 || first == 0x84) {
        aclFilLog("DEBUG: Detected comma-like character at start - likely negative number");
    }

    if (isCommaLike(first)) {
        aclFilLog("DEBUG: Detected comma pattern, trying ACL-specific format first");
        try {
            // A format error here is not final: it is logged and control falls through to the
            // packed decoder.
            return decodeAclSpecificFormat(field, length, decimals);
        } catch (const AclNumericFormatError& e) {
            aclFilLog(std::string("DEBUG: ACL specific format failed: ") + e.what());
        }
    }
    try {
        // The usual first attempt. The bytes 01 23 45 fail here because 5 is no sign nibble, and
        // the ACL-specific form then reads them as 12345.
        return decodeStandardPackedDecimal(field, length, decimals);
    } catch (const AclNumericFormatError& e) {
        aclFilLog(std::string("DEBUG: Standard packed decimal failed: ") + e.what());
    }
    try {
        return decodeAclSpecificFormat(field, length, decimals);
    } catch (const AclNumericFormatError& e) {
        aclFilLog(std::string("DEBUG: ACL specific format failed: ") + e.what());
    }
    return rawFallback();
}

std::variant<int64_t, double> decodeArbutusNumeric(std::string_view bytes, int decimals) {
    size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0') --end;
    // An empty or all-NUL field and a last byte that is no digit all give 0. The bytes "7" and NUL
    // with 2 decimals give 0.07.
    const int digit = end > 0 && bytes[end - 1] >= '0' && bytes[end - 1] <= '9' ? bytes[end - 1] - '0' : 0;
    if (decimals <= 0) return static_cast<int64_t>(digit);
    return digit / std::pow(10.0, decimals);
}

}  // namespace fernhollow
