#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/importers/excel/xlsx_archive.h"

namespace fernhollow {

// What the workbook part and its relationships say: the worksheets in workbook order with the
// package paths of their parts, where the shared strings and styles are, and the date system.
struct XlsxWorkbookIndex {
    std::vector<std::string> sheetNames;
    std::map<std::string, std::string> sheetPaths;  // a repeated name keeps the last path
    std::vector<std::string> hiddenSheets;          // state "hidden" or "veryHidden"
    std::string sharedStringsPath = "xl/sharedStrings.xml";
    std::string stylesPath = "xl/styles.xml";
    bool date1904 = false;

    // Reads "xl/_rels/workbook.xml.rels" and "xl/workbook.xml"; throws when either is missing
    // ("Missing zip entry: <path>") or malformed. Chart and dialog sheets are not listed.
    static XlsxWorkbookIndex read(const XlsxArchive& archive);
};

// The number format of each cell style index: whether a number in a cell of that style is a
// date, a time of day or a date-time.
class XlsxCellStyles {
public:
    enum class Kind { number, date, dateTime, time };
    // Missing part: every style is a number.
    static XlsxCellStyles read(const XlsxArchive& archive, const std::string& path);
    Kind kindOf(int styleIndex) const;
    static Kind kindOfFormat(int numFmtId, const std::string& formatCode);

private:
    std::vector<Kind> kinds_;
};

// Shared strings in index order: an item's plain and rich-text runs joined, phonetic runs left
// out. Reading stops once `upToIndex` + 1 strings are held (a negative value reads none).
std::vector<std::string> readSharedStrings(const XlsxArchive& archive, const std::string& path, long long upToIndex);

}  // namespace fernhollow
