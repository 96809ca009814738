/*
 * Reads typed values out of JSON objects and reports problems as JsonTypeError with the key in the
 * message. The optional readers look a key up through one helper, check the stored type and
 * convert; the required readers call them and turn an empty result into an error. The int readers
 * add a range check on top of the long long ones.
 */
#include "core/utils/json_reading.h"

#include <limits>

namespace fernhollow::json_reading {
namespace {

using Json = nlohmann::ordered_json;

// Treats an absent key and an explicit null alike, as a null pointer. The pointer refers into the
// given object, so it is valid only while that object lives unchanged.
const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        throw JsonTypeError("Expected a JSON object while reading \"" + std::string(key) + "\"");
    }
    auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& value) {
    throw JsonTypeError("\"" + std::string(key) + "\" must be " + expected + ", found " +
                        std::string(value.type_name()));
}

[[noreturn]] void missing(std::string_view key, const char* expected) {
    throw JsonTypeError("\"" + std::string(key) + "\" is missing (expected " + expected + ")");
}

}  // namespace

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, "a text", *value);
    }
    return value->get<std::string>();
}

std::optional<long long> optionalInteger(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    // Accepts signed and unsigned storage, but not reals: 5 passes, 5.0 is refused.
    if (!value->is_number_integer()) {
        wrongType(key, "an integer", *value);
    }
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 can arrive here;
    // converting it to long long would not keep its value, hence the check first.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<unsigned long long>();
        if (unsignedValue > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            wrongType(key, "an integer in range", *value);
        }
    }
    return value->get<long long>();
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(key, "a bool", *value);
    }
    return value->get<bool>();
}

std::optional<double> optionalNumber(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        wrongType(key, "a number", *value);
    }
    return value->get<double>();
}

// A null value also ends as "missing", since optionalString gives nothing for it; a wrong type has
// already thrown there.
std::string requireString(const Json& object, std::string_view key) {
    auto value = optionalString(object, key);
    if (!value) {
        missing(key, "a text");
    }
    return *value;
}

long long requireInteger(const Json& object, std::string_view key) {
    auto value = optionalInteger(object, key);
    if (!value) {
        missing(key, "an integer");
    }
    return *value;
}

double requireNumber(const Json& object, std::string_view key) {
    auto value = optionalNumber(object, key);
    if (!value) {
        missing(key, "a number");
    }
    return *value;
}

namespace {

// Refuses instead of truncating: 2147483647 passes, 2147483648 throws.
int narrow(long long value, std::string_view key) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw JsonTypeError("\"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(value);
}

}  // namespace

int requireInt(const Json& object, std::string_view key) {
    return narrow(requireInteger(object, key), key);
}

std::optional<int> optionalInt(const Json& object, std::string_view key) {
    const auto value = optionalInteger(object, key);
    // The range check applies only to a present value, so absence stays distinct from an
    // out-of-range number, which throws.
    return value ? std::optional<int>(narrow(*value, key)) : std::nullopt;
}

Json stringOrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace fernhollow::json_reading
