#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/print_report/line_filter.h"
#include "core/print_report/report_line.h"

namespace fernhollow {

// One output column: the span [startCol, endCol) cut from lines of `rowType`.
struct PrintReportFieldDefinition {
    std::string name;
    int startCol = 0;
    int endCol = 0;
    LineType rowType = LineType::data;
    std::string fieldType = "String";  // "String", "Number", "Date", "DateTime", "Boolean"
    std::optional<std::string> dateFormatId;
    std::optional<std::string> dateTimeFormatId;
    std::optional<int> decimals;  // Number fields only, 0..8
    bool decimalComma = false;    // Number fields: "1.234,56", a comma before the decimals
    // Header and footer fields: the test of the lines the value comes from (the one that typed
    // the line the field was marked on), so that fields marked on different heading lines do
    // not take each other's (see fieldsKeepTheirTests). None: the nearest line of the field's
    // type, whatever its test.
    std::optional<LineFilter> trap;
};

// One output row: field name to value, in field order (a repeated name keeps its first place).
using PrintReportRow = std::vector<std::pair<std::string, std::string>>;

// The state of one report being read: its lines, the filters that type them and the fields cut
// from them. Every change notifies the listeners once it is done.
class ReportReaderController {
public:
    using Listener = std::function<void()>;

    int addListener(Listener listener);
    void removeListener(int id);

    const std::vector<ReportLine>& lines() const { return lines_; }
    const std::vector<PrintReportFieldDefinition>& fields() const { return fields_; }
    const std::vector<LineFilter>& filters() const { return filters_; }
    const std::vector<int>& selectedLines() const { return selectedLines_; }  // in insertion order
    const std::optional<std::string>& fromFile() const { return fromFile_; }
    const std::string& tableName() const { return tableName_; }
    std::optional<int> hoveredFieldIndex() const { return hoveredFieldIndex_; }

    int dataLineCount() const;
    // Whether the header (or footer) fields take their values from their own tests: only where
    // fields of the type were marked on lines of two tests or more (heading levels). Fields
    // marked on lines of one test, beside other tests that only pick more lines of the same
    // kind, take the nearest line of their type, whatever its test.
    bool fieldsKeepTheirTests(LineType type) const;
    // The test whose lines a header or footer field takes its value from; none for a data field
    // and for one that takes the nearest line of its type, whatever its test.
    std::optional<LineFilter> sourceTestOf(const PrintReportFieldDefinition& field) const;
    // The filter that gave line `index` its type: the first of its type that matches it; none
    // for an untyped line.
    std::optional<LineFilter> typingFilter(int index) const;
    // The values a field of the span [startCol, endCol) would cut from the lines of `type` (those
    // `trap` matches, when given), in line order.
    std::vector<std::string> spanValues(int startCol, int endCol, LineType type,
                                        const std::optional<LineFilter>& trap = std::nullopt) const;
    // The part of fromFile after its last backslash (forward slashes do not separate here).
    std::optional<std::string> currentFileName() const;
    // One row per data line, with header values from the nearest header line above and footer
    // values from the nearest footer line below (of the field's own test, when it has one).
    std::vector<PrintReportRow> extractedTableRows() const;

    void loadReportFromText(const std::string& text, const std::string& path, std::optional<int> maxLines = std::nullopt);
    void applyFilters();
    void addFilter(const LineFilter& filter);
    void updateFilter(int index, const LineFilter& filter);
    void removeFilter(int index);
    void clearFilters();
    void createField(const std::string& name, int startCol, int endCol, LineType rowType,
                     const std::optional<std::string>& dateFormatId, const std::optional<std::string>& dateTimeFormatId,
                     std::optional<int> decimals, const std::string& fieldType, bool decimalComma = false,
                     const std::optional<LineFilter>& trap = std::nullopt);
    void updateField(int index, const std::string& name, int startCol, int endCol, const std::string& fieldType,
                     const std::optional<std::string>& dateFormatId, const std::optional<std::string>& dateTimeFormatId,
                     std::optional<int> decimals);
    void deleteField(int index);
    void clearFields();
    void setTableName(const std::string& name);
    void toggleLineSelection(int index, bool extend);
    void setHoveredField(std::optional<int> index);

private:
    void notify();
    void retypeLines();
    void applyFiltersQuietly();

    std::vector<ReportLine> lines_;
    std::vector<PrintReportFieldDefinition> fields_;
    std::vector<LineFilter> filters_;
    std::vector<int> selectedLines_;
    std::optional<std::string> fromFile_;
    std::string tableName_ = "i_Report";
    std::optional<int> hoveredFieldIndex_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 0;
};

// The file's base name without its last extension, made a safe table name: runs of other
// characters become one "_", a leading digit gets "t_", nothing left gives "i_Report".
std::string suggestPrintReportTableNameFromFilePath(const std::string& path);

// Decimals of a Number field: the given value, 2 when none, clamped to 0..8.
int clampPrintReportDecimals(std::optional<int> decimals);

}  // namespace fernhollow
