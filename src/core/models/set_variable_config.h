#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// One variable of a Set Variable task.
struct SetVariableEntry {
    std::string name;
    std::string value;
    std::optional<std::string> dataType;  // declared type; none means guessed from the value

    bool isComplete() const;
};

// Current form: a compact JSON array of {"name","value"[,"dataType"]}; older form: name|value.
// Never fails: malformed JSON falls back to the older form.
std::vector<SetVariableEntry> parseSetVariableConfig(std::string_view text);
std::string serializeSetVariableConfig(const std::vector<SetVariableEntry>& entries);

// Text, Integer, Decimal or Logical for an obvious literal; none for anything else.
std::optional<std::string> guessPropagatedDataTypeFromLiteral(std::string_view value);

}  // namespace fernhollow
