#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/excel_import_config.h"

namespace fernhollow {

// A workbook as sheet names and grids of cell texts (all rows of a grid equally long; grid row i
// is sheet row i + 1). After loadSheetIndex every grid is empty until a preview fills it.
struct ExcelWorkbookData {
    std::string filePath;
    std::vector<std::string> sheetNames;
    std::vector<std::string> hiddenSheets;
    std::map<std::string, RawSheetRows> sheets;
    std::optional<std::string> error;
    bool hasError() const { return error && !error->empty(); }
};

struct ExcelOoxmlSheetIndex {
    std::vector<std::string> sheetNames;
    std::vector<std::string> hiddenSheets;
    std::optional<std::string> error;  // "Could not read workbook: <error>"
};

// The streaming reader's two questions: which worksheets, and what their first rows hold.
class ExcelOoxmlPreviewLoader {
public:
    static constexpr int kPreviewRows = 50;
    static ExcelOoxmlSheetIndex readSheetIndex(const std::string& path);
    // The first 50 row elements of the sheet as a grid sized by the cells that hold values;
    // empty when the sheet or its part is missing. Throws when the workbook cannot be read.
    static RawSheetRows readSheetPreview(const std::string& path, const std::string& sheetName);
};

// The front door of the wizard and the older IMPORT EXCEL ... SHEET form; never throws.
class ExcelWorkbookLoader {
public:
    static ExcelWorkbookData loadSheetIndex(const std::string& path);
    // None when reading failed (printed as an "[ExcelImport] " line).
    static std::optional<RawSheetRows> loadSheetPreview(const std::string& path, const std::string& sheetName);
    // Every worksheet as a grid, at most maxRowsPerSheet rows each (none or negative: all).
    static ExcelWorkbookData load(const std::string& path, std::optional<int> maxRowsPerSheet = std::nullopt);
};

}  // namespace fernhollow
