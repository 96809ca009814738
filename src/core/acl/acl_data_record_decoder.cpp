/*
 * Decodes one record at a time into named values, following a layout that the constructor digests
 * once into a read kind and an entry slot per field. decodeFixed cuts fields out of the content by
 * position, while decodeLine first tries to split the line into cells and falls back to positions.
 * Both collect one value per field in layout order, computed fields included, and pass the list to
 * assemble, which merges repeated names. An unread-value sink has to be set before decoding starts
 * to hear of every bad value.
 */
#include "core/acl/acl_data_record_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/acl/acl_data_field_value.h"
#include "core/acl/acl_data_log.h"
#include "core/acl/acl_numeric_decoder.h"
#include "core/acl/acl_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {
namespace {

constexpr std::array<std::string_view, 13> kByteEncodedTypes = {
    "ACL", "PACKED", "BINARY", "ZONED", "MICRO", "FLOAT", "IBMFLOAT", "VAXFLOAT", "HALFBYTE", "UNISYS", "UNSIGNED",
    "ACCPAC", "BASIC"};

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string rawType(const AclField& field) { return field.aclFieldType ? upper(*field.aclFieldType) : std::string(); }

bool isAclEncoded(const AclField& field) { return upper(field.type) == "ACL" || rawType(field) == "ACL"; }

bool isArbutus(const AclField& field) { return rawType(field) == "ARBUTUS"; }

// Trims the Latin-1 blanks, including 0x85 (next line) and 0xA0 (no-break space). The fixed list
// keeps the result independent of the C locale, which std::isspace would follow.
std::string trimmedLatin1(std::string_view text) {
    const auto isSpace = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0x85 || b == 0xA0;
    };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace

bool isComputedAclField(const AclField& field) { return rawType(field) == "COMPUTED"; }

bool isByteEncodedAclField(const AclField& field) {
    const std::string raw = rawType(field);
    return std::find(kByteEncodedTypes.begin(), kByteEncodedTypes.end(), raw) != kByteEncodedTypes.end();
}

// The field list is held by reference, so it must outlive the decoder and keep its size and order:
// kinds_ and slotOf_ are parallel to it. The order of the tests matters, as a computed field stays
// computed even when its category is ACL.
AclDataRecordDecoder::AclDataRecordDecoder(const std::vector<AclField>& fields, int64_t recordLength)
    : fields_(fields), recordLength_(recordLength) {
    for (const auto& field : fields_) {
        kinds_.push_back(isComputedAclField(field) ? Kind::computed
                         : isAclEncoded(field)     ? Kind::aclNumber
                         : isArbutus(field)        ? Kind::arbutusNumber
                                                   : Kind::characters);
        if (kinds_.back() != Kind::computed) {
            // Positions count from 1: a field at 11 with length 5 covers offsets 10 to 14 and ends
            // at 15. Computed fields take no part, since they have no bytes to reach for.
            lowestOffset_ = std::min<int64_t>(lowestOffset_, field.startPosition - 1);
            furthestEnd_ = std::max<int64_t>(furthestEnd_, int64_t{field.startPosition} - 1 + std::max(0, field.length));
        }
        const auto known = std::find(slotNames_.begin(), slotNames_.end(), field.name);
        // For fields named A, B, A the slots are 0, 1, 0, so the third field shares the first
        // one's entry.
        slotOf_.push_back(static_cast<size_t>(known - slotNames_.begin()));
        if (known == slotNames_.end()) slotNames_.push_back(field.name);
    }
}

// Expects exactly one value per field, in field order. Values are moved in from first to last, so
// for a repeated name the last field's value wins, even if that is a computed field's empty one.
AclDataRecord AclDataRecordDecoder::assemble(std::vector<AclDataValue>&& values) const {
    std::vector<AclDataRecord::Entry> entries;
    entries.reserve(slotNames_.size());
    for (const auto& name : slotNames_) entries.emplace_back(name, std::monostate{});
    for (size_t i = 0; i < values.size(); ++i) entries[slotOf_[i]].second = std::move(values[i]);
    return AclDataRecord(std::move(entries));
}

AclDataValue AclDataRecordDecoder::decodeBytes(const AclField& field, Kind kind, std::string_view bytes) const {
    const int decimals = field.decimals.value_or(0);
    if (kind == Kind::aclNumber) {
        try {
            return decodeAclNumeric(bytes, decimals, field.length).asString;
        } catch (const std::exception& e) {
            // A failed decode costs only this field: the exception stops here and the rest of the
            // record is still read.
            aclFilLog("Error decoding ACL field " + field.name + ": " + e.what());
            if (unread_) unread_(field, bytes);
            return std::string("Error");
        }
    }
    if (kind == Kind::arbutusNumber) {
        return std::visit([](auto number) { return AclDataValue(number); }, decodeArbutusNumeric(bytes, decimals));
    }
    return decodeText(field, bytes);
}

AclDataValue AclDataRecordDecoder::decodeText(const AclField& field, std::string_view latin1) const {
    // The readability test runs only when someone listens and does not change the value returned
    // below. A number field that is blank after cleaning is not reported.
    if (unread_ && field.type == "Numeric") {
        const std::string cleaned = cleanFixedWidthValue(latin1);
        if (!cleaned.empty() && !isReadableNumericText(cleaned)) unread_(field, latin1);
    }
    return processFieldValue(latin1, field);
}

AclDataRecord AclDataRecordDecoder::decodeFixed(AclFixedContent& content, int64_t recordOffset) const {
    std::vector<AclDataValue> values;
    values.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const AclField& field = fields_[i];
        if (kinds_[i] == Kind::computed) {
            aclFilLogLazy([&] { return "  Field " + field.name + ": Skipping COMPUTED field (no data in file)"; });
            values.emplace_back(std::monostate{});
            continue;
        }
        // With a record offset of 100, a field at position 11 with length 5 reads bytes 110 up to,
        // not including, 115.
        const int64_t from = field.startPosition - 1 + recordOffset;
        const int64_t to = from + std::max(0, field.length);
        // A field before the first byte is invalid in every record, not only in the first: from a
        // later record it would read the bytes of the one before.
        if (field.startPosition < 1) {
            aclFilAlwaysLog("ERROR: Invalid start position " + std::to_string(field.startPosition - 1) + " for field " +
                            field.name);
            values.emplace_back(std::string());
            continue;
        }
        // A field cut off by the end of the content is dropped whole rather than read in part, as
        // can happen in a short last record.
        if (to > content.length()) {
            aclFilAlwaysLog("Warning: Field " + field.name + " extends beyond content length (endPos: " +
                            std::to_string(to) + ", content length: " + std::to_string(content.length()) + ")");
            values.emplace_back(std::string());
            continue;
        }
        const std::string_view bytes = content.slice(from, to);
        values.push_back(decodeBytes(field, kinds_[i], bytes));
        aclFilLogLazy([&] {
            return "  Field " + field.name + ": bytes " + std::to_string(from) + "-" + std::to_string(to) + ", text \"" +
                   latin1ToUtf8(bytes) + "\", value " + aclDataValueText(values.back());
        });
    }
    return assemble(std::move(values));
}

// A tab anywhere makes tabs the separator, even if the line also has commas. Too few cells means
// the separators were probably part of the text, so the line is then read by position. With a
// single field there is nothing to split. The cells may be filled even when the answer is false.
bool AclDataRecordDecoder::looksDelimited(std::string_view line, std::vector<std::string>& values) const {
    if (fields_.size() < 2) return false;
    const bool hasTab = line.find('\t') != std::string_view::npos;
    if (!hasTab && line.find(',') == std::string_view::npos) return false;
    values = parseCsvLine(line, hasTab ? "\t" : ",");
    return values.size() >= fields_.size();
}

AclDataRecord AclDataRecordDecoder::decodeLine(std::string_view rawLine) const {
    std::string line;
    line.reserve(rawLine.size());
    for (const char c : rawLine) {
        // Drops carriage returns anywhere in the line, not only at its end, so the positions below
        // count without them.
        if (c != '\r') line += c;
    }
    std::vector<AclDataValue> values;
    values.reserve(fields_.size());

    std::vector<std::string> cells;
    if (looksDelimited(line, cells)) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (kinds_[i] == Kind::computed) {
                values.emplace_back(std::monostate{});
            } else {
                // Cells pair with fields by index, so a computed field still uses up its cell. The
                // value is read as text even for ACL and Arbutus fields, because a cell holds
                // written characters rather than encoded bytes.
                values.push_back(decodeText(fields_[i], trimmedLatin1(cells[i])));
            }
        }
        return assemble(std::move(values));
    }

    // Short lines are padded with blanks, but only as far as a field reads: the record length may
    // be far longer than any field reaches, and every line would pay for it.
    const int64_t padded = std::min(recordLength_, furthestEnd_);
    // This also keeps the substr below from throwing: a field read there starts before
    // recordLength_ and no later than furthestEnd_, so its start is never past the end of the
    // padded line.
    if (static_cast<int64_t>(line.size()) < padded) line.resize(static_cast<size_t>(padded), ' ');
    for (size_t i = 0; i < fields_.size(); ++i) {
        const AclField& field = fields_[i];
        const int64_t from = field.startPosition - 1;
        if (kinds_[i] == Kind::computed) {
            values.emplace_back(std::monostate{});
        } else if (from < 0 || from >= recordLength_) {
            values.emplace_back(std::string());
        } else {
            // Fields stop at the record length: with length 20, a field at position 18 of length 5
            // reads offsets 17 to 19, three characters. Anything further along a longer line is
            // ignored.
            const int64_t to = std::min<int64_t>(from + std::max(0, field.length), recordLength_);
            values.push_back(decodeBytes(field, kinds_[i], std::string_view(line).substr(static_cast<size_t>(from),
                                                                             static_cast<size_t>(to - from))));
        }
    }
    return assemble(std::move(values));
}

}  // namespace fernhollow
