#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A stored JSON value that has the wrong type (or is missing where it is required).
class JsonTypeError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Small typed readers over a JSON object. "Optional" readers give nothing for a missing key or
// null; every reader throws JsonTypeError naming the key when the value has another type.
namespace json_reading {

std::string requireString(const nlohmann::ordered_json& object, std::string_view key);
long long requireInteger(const nlohmann::ordered_json& object, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::ordered_json& object, std::string_view key);
std::optional<long long> optionalInteger(const nlohmann::ordered_json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::ordered_json& object, std::string_view key);
// Integers and reals both count; the value comes back as a real.
std::optional<double> optionalNumber(const nlohmann::ordered_json& object, std::string_view key);
double requireNumber(const nlohmann::ordered_json& object, std::string_view key);
// Integers that must fit an int.
int requireInt(const nlohmann::ordered_json& object, std::string_view key);
std::optional<int> optionalInt(const nlohmann::ordered_json& object, std::string_view key);

// A text or null, as JSON.
nlohmann::ordered_json stringOrNull(const std::optional<std::string>& value);

}  // namespace json_reading
}  // namespace fernhollow
