#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/acl/acl_data_fixed_content.h"
#include "core/acl/acl_data_record.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// Turns one record's bytes into an AclDataRecord by the layout: fixed-length records by the
// fields' positions, text lines by positions or, when they look delimited, by commas or tabs.
class AclDataRecordDecoder {
public:
    AclDataRecordDecoder(const std::vector<AclField>& fields, int64_t recordLength);

    // The record at `recordOffset` of the content. Fields outside the content are empty texts
    // (with a warning); a field starting before the content is an empty text (with an error).
    AclDataRecord decodeFixed(AclFixedContent& content, int64_t recordOffset) const;
    // One text line (Latin-1, without its line feed).
    AclDataRecord decodeLine(std::string_view line) const;

    // Told of each field whose bytes do not read as its type: a number field holding other text
    // (the record then holds 0) or an ACL number that does not decode (the record holds "Error").
    using UnreadValueSink = std::function<void(const AclField& field, std::string_view bytes)>;
    void setUnreadValueSink(UnreadValueSink sink) { unread_ = std::move(sink); }

    // How far before and after its own start a record's fields reach.
    int64_t lowestFieldOffset() const { return lowestOffset_; }
    // Where the furthest field of a record ends, from the record's first byte (past the record's
    // length when a field reaches into the next one).
    int64_t furthestFieldEnd() const { return furthestEnd_; }

private:
    // How a field is read, worked out once per parse.
    enum class Kind { computed, aclNumber, arbutusNumber, characters };

    AclDataValue decodeBytes(const AclField& field, Kind kind, std::string_view bytes) const;
    AclDataValue decodeText(const AclField& field, std::string_view latin1) const;
    bool looksDelimited(std::string_view line, std::vector<std::string>& values) const;
    AclDataRecord assemble(std::vector<AclDataValue>&& values) const;

    const std::vector<AclField>& fields_;
    int64_t recordLength_;
    int64_t lowestOffset_ = 0;
    // The byte after the last one any field reads.
    int64_t furthestEnd_ = 0;
    // The record's entries hold each name once, at its first field: slotOf_[i] is field i's entry.
    std::vector<size_t> slotOf_;
    std::vector<Kind> kinds_;
    std::vector<std::string> slotNames_;
    UnreadValueSink unread_;
};

// True when the field has no bytes in the file.
bool isComputedAclField(const AclField& field);
// True when the field's raw type is one that keeps its value as bytes (line mode is then off).
bool isByteEncodedAclField(const AclField& field);

}  // namespace fernhollow
