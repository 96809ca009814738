#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

enum class CrosstabAggMethod { sum, avg, count, min, max, concat, first, last };

std::string crosstabAggMethodName(CrosstabAggMethod method);
// Trimmed, lower case: sum, avg/average, count, min, max, concat/concatenate, first, last.
std::optional<CrosstabAggMethod> tryParseCrosstabAggMethod(std::string_view text);

// One aggregated value of a Cross Tab.
struct CrosstabAggSpec {
    std::string field;
    CrosstabAggMethod method = CrosstabAggMethod::sum;
    std::string separator = ",";  // only concat uses it

    static CrosstabAggSpec parseToken(std::string_view token);
    // field:method; concat as field:concat:<separator as a URI component>
    std::string encode() const;
    CrosstabAggSpec copyWith(std::optional<CrosstabAggMethod> newMethod,
                             std::optional<std::string> newSeparator = std::nullopt) const;

    bool operator==(const CrosstabAggSpec&) const = default;
};

// Configuration of a Cross Tab task: rows | columns | values [| sort flag].
struct CrosstabConfig {
    std::vector<std::string> rowFields;
    std::vector<std::string> columnFields;
    std::vector<CrosstabAggSpec> valueSpecs;
    bool sortByRowFields = true;

    // The field of each value spec, in order, empty ones left out.
    std::vector<std::string> valueFieldNames() const;

    static CrosstabConfig parse(std::string_view text);
    // Values as plain field names joined by ",".
    std::string encode() const;
    // Values as method tokens joined by ";".
    std::string encodeWithMethods() const;
    // Both writers add the sort part "0" only when sorting is off.

    bool operator==(const CrosstabConfig&) const = default;
};

}  // namespace fernhollow
