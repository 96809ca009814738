#pragma once

// Records whose JSON strings read as numbers but are written otherwise ("1.0", "007") beside JSON
// numbers (1.0, 7), as a file or a reply holds them, and what the wizards make of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"

namespace fernhollow::testing {

inline constexpr const char* kNumberTextRecords =
    R"({"data": [{"version": "1.0", "code": "007", "amount": 1.0, "n": 7},)"
    R"( {"version": "2.0", "code": "12", "amount": 12.0, "n": -3}]})";
inline const std::vector<std::string> kNumberTextKeys = {"version", "code", "amount", "n"};
// What every column Numeric with no decimals stores, and what its import names.
inline constexpr const char* kNumberTextsAsNumbers = "1|7|1|7\n2|12|12|-3\n";
inline const std::vector<std::string> kNumberTextsNamed = {"version: 2 were rounded (row 1 \"1.0\", row 2 \"2.0\")",
                                                           "code: 1 was rounded (row 1 \"007\")"};

// The JSON wizards' column settings over the records under "data" of `text`, as they preview it.
inline JsonImportColumnSettings proposedAsTheWizardsDo(const std::string& text) {
    const JsonTabularParseResult parsed = JsonTabularParser::parseDocument(text, {"data"});
    JsonImportColumnSettings settings;
    settings.setPreview(parsed.columns, parsed.rowTexts(), parsed.stringCells);
    return settings;
}

// A run's output names each of `warnings` (none at all where there are none), and never a
// JSON number's column.
inline void expectNamedOnly(const std::string& out, const std::vector<std::string>& warnings) {
    if (warnings.empty()) {
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
    for (const std::string& warning : warnings) EXPECT_NE(out.find(warning), std::string::npos) << out;
    EXPECT_EQ(out.find("amount:"), std::string::npos) << out;
}

}  // namespace fernhollow::testing
