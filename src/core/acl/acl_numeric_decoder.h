#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// The decoders of the number fields that ACL data files keep as bytes. Fields are given as raw
// bytes in a string_view (one char per byte); only the first `length` bytes are read.

// An ACL field that can't be handed to the decoders at all (no bytes, too few bytes).
class AclNumericArgumentError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Bytes that are not the encoding a decoder expects (a bad sign or digit nibble).
class AclNumericFormatError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

struct AclNumericValue {
    // The significant digits as an unsigned decimal integer of any size: no sign, no decimal
    // point, no leading zeros ("0" for zero). Packed fields can hold more digits than any
    // machine integer, so it stays text.
    std::string bigInt = "0";
    bool isNegative = false;
    // "-" when negative, the digits and, with decimals, a point and exactly that many digits;
    // "Unknown Format" when no decoder could read the bytes.
    std::string asString;

    bool operator==(const AclNumericValue&) const = default;
};

// Fields of the ACL type: packed decimal first (or the ACL-specific form first when the first
// byte is comma-like), then the ACL-specific form, then the "Unknown Format" fallback.
// Throws AclNumericArgumentError "Invalid offset/length for provided byte array." when length < 1
// or fewer than `length` bytes are given; never fails otherwise.
AclNumericValue decodeAclNumeric(std::string_view bytes, int decimals, int length);

// Packed decimal: two digit nibbles per byte and a sign nibble last (D negative, C or F positive).
// Throws AclNumericFormatError on any other sign nibble or a digit nibble above 9.
AclNumericValue decodeStandardPackedDecimal(std::string_view bytes, int length, int decimals);

// ACL's own form: an optional prefix byte (comma-like: negative; 0x02 or 0x03: metadata, 0x02
// followed by a comma-like byte: negative), then packed, right-aligned BCD or leading BCD digits.
// Throws AclNumericFormatError when it hands the field to the packed decoder and that fails.
AclNumericValue decodeAclSpecificFormat(std::string_view bytes, int length, int decimals);

// BCD digits with NUL padding at the end; none when a byte is not two decimal nibbles.
std::optional<AclNumericValue> tryDecodeAclRightAlignedBcd(std::string_view rest, int decimals, bool negative);

// Digits ("0" or without leading zeros) with a point before the last `decimals` of them.
std::string formatAclDecimalString(const std::string& digits, int decimals);

// ARBUTUS numbers: only the last byte that is not NUL counts; an ASCII digit there is the value
// (scaled by the decimals, as a double, when decimals > 0); anything else is 0.
std::variant<int64_t, double> decodeArbutusNumeric(std::string_view bytes, int decimals);

}  // namespace fernhollow
