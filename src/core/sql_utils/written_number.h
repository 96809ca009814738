#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The reading of duckDbWrittenNumberTextExpr outside the database (for the wizard's proposals):
// the canonical decimal text ("-1234.50") of a number as people write it, or none.
std::optional<std::string> readWrittenNumber(std::string_view text, bool decimalComma);

// Whether the cells show numbers with a decimal comma: some read only that way ("177,02",
// "4.000,00") and none only with a decimal point ("1,234.5", "12.5").
bool cellsShowDecimalComma(const std::vector<std::vector<std::string>>& rows);

}  // namespace fernhollow
