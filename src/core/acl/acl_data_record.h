#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fernhollow {

// A date-time read from a data file: a wall-clock time, local unless the text carried a zone
// (then it is the UTC time of that instant).
struct AclDateTime {
    int64_t year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned microsecond = 0;
    bool isUtc = false;

    bool operator==(const AclDateTime&) const = default;
    // "2024-01-15 00:00:00", with ".ffffff" when there is a fraction and "Z" when UTC.
    std::string toString() const;
};

// One decoded field: absent (computed fields, empty date-times), text (UTF-8), integer, double
// or date-time.
using AclDataValue = std::variant<std::monostate, std::string, int64_t, double, AclDateTime>;

std::string aclDataValueText(const AclDataValue& value);

// One record of a data file: field name to value in layout order. A name given twice keeps the
// place of its first entry and the value of its last.
class AclDataRecord {
public:
    using Entry = std::pair<std::string, AclDataValue>;

    AclDataRecord() = default;
    // Entries whose names are already distinct, in order.
    explicit AclDataRecord(std::vector<Entry> values) : values_(std::move(values)) {}

    void set(const std::string& name, AclDataValue value);
    const std::vector<Entry>& values() const { return values_; }
    // nullptr when the record has no field of that name.
    const AclDataValue* find(std::string_view name) const;
    // "{Name: Anna, Amount: 12.5}"
    std::string toString() const;

private:
    std::vector<Entry> values_;
};

}  // namespace fernhollow
