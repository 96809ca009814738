/*
 * Turns field values into readable text and keeps a record's fields as a list of name and value
 * pairs. Rendering a record passes each value through aclDataValueText, which picks the form by
 * the alternative the variant holds and leaves date-times to AclDateTime::toString. Lookups walk
 * the list from the front, so fields stay in the order they were added.
 */
#include "core/acl/acl_data_record.h"

#include <cstdio>
#include <charconv>

namespace fernhollow {
namespace {

std::string twoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string AclDateTime::toString() const {
    char yearText[24];
    std::snprintf(yearText, sizeof yearText, "%04lld", static_cast<long long>(year));
    std::string text = std::string(yearText) + "-" + twoDigits(month) + "-" + twoDigits(day) + " " + twoDigits(hour) +
                       ":" + twoDigits(minute) + ":" + twoDigits(second);
    if (microsecond != 0) {
        char fraction[16];  // room for any unsigned, as the compiler counts
        // Leading zeros keep the scale: 5 microseconds gives ".000005", not ".5".
        std::snprintf(fraction, sizeof fraction, ".%06u", microsecond);
        text += fraction;
    }
    return isUtc ? text + "Z" : text;
}

std::string aclDataValueText(const AclDataValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
            std::string text(buffer, end);
            // The shortest round-trip form of 12.0 is "12", which would look like an integer, so
            // it becomes "12.0". "1e+20", "inf" and "nan" each hold one of the searched characters
            // and stay as they are.
            if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // a double reads as one
            return text;
        }
        std::string operator()(const AclDateTime& dateTime) const { return dateTime.toString(); }
    };
    return std::visit(Visitor{}, value);
}

void AclDataRecord::set(const std::string& name, AclDataValue value) {
    for (auto& entry : values_) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    values_.emplace_back(name, std::move(value));
}

// The pointer refers into values_, so a later set that adds a name can leave it dangling.
const AclDataValue* AclDataRecord::find(std::string_view name) const {
    for (const auto& entry : values_) {
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

std::string AclDataRecord::toString() const {
    std::string text = "{";
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i > 0) text += ", ";
        text += values_[i].first + ": " + aclDataValueText(values_[i].second);
    }
    return text + "}";
}

}  // namespace fernhollow
