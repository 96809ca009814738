/*
 * Turns the text of a report into typed lines and then into table rows. loadReportFromText splits
 * the text and the filters type the lines; extractedTableRows works from the lines and fields as
 * they stand when it is called, so callers ask again after a change. Updating or removing a filter
 * follows a fixed order: fields holding the old test are adjusted, retypeLines frees lines whose
 * type no filter supports any more, and applyFilters types the free lines. Fields hold a copy of
 * their test, not its index. Methods that change the report's state end with notify(), unless an
 * out-of-range index made them return early.
 */
#include "core/print_report/report_reader_controller.h"

#include <algorithm>
#include <cstdint>

#include "core/print_report/report_text_columns.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

int clampPrintReportDecimals(std::optional<int> decimals) {
    return std::clamp(decimals.value_or(2), 0, kMostCsvDecimals);  // what the table writer keeps
}

namespace {

// Other types carry no decimals, so a field switched from Number to String loses its count and
// starts again at 2 if it is switched back without one.
std::optional<int> decimalsFor(const std::string& fieldType, std::optional<int> decimals) {
    if (fieldType != "Number") return std::nullopt;
    return clampPrintReportDecimals(decimals);
}

// An out-of-range span cuts nothing instead of failing the whole reading.
std::string cutValue(const std::string& line, const PrintReportFieldDefinition& field) {
    // Negative columns are raised to 0 before the cast: -1 as a size_t would be a huge column.
    const std::size_t start = static_cast<std::size_t>(std::max(field.startCol, 0));
    const std::size_t end = static_cast<std::size_t>(std::max(field.endCol, 0));
    if (start >= report_columns::length(line)) return {};
    return config_text::trim(report_columns::span(line, start, end));
}

// Keeps ASCII letters and digits and folds the rest: "Sales (2024) Q1" becomes "Sales_2024_Q1",
// since the space and the bracket share one "_".
std::string sanitizeTableNameToken(const std::string& token) {
    const std::string trimmed = config_text::trim(token);
    std::string out;
    for (char c : trimmed) {
        // Explicit ranges keep the result independent of the locale. The bytes of a UTF-8 letter
        // outside ASCII all fail the test, so "Café" gives "Caf_" and, once the ends are stripped,
        // "Caf".
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) out += c;
        else if (out.empty() || out.back() != '_') out += '_';
    }
    while (!out.empty() && out.front() == '_') out.erase(out.begin());
    while (!out.empty() && out.back() == '_') out.pop_back();
    // A name made of symbols alone, such as "---", ends up here; the result equals the initial
    // tableName_.
    if (out.empty()) return "i_Report";
    if (out.front() >= '0' && out.front() <= '9') return "t_" + out;
    return out;
}

}  // namespace

// Both slash kinds separate here, and the last dot alone starts the extension:
// "C:\out\sales.v2.txt" gives "sales.v2" and then "sales_v2". A name like ".txt" leaves nothing
// and gets the default.
std::string suggestPrintReportTableNameFromFilePath(const std::string& path) {
    std::string base = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    return sanitizeTableNameToken(base);
}

// Ids grow and are not reused, so a stale id cannot remove a later listener. The map is ordered by
// id, which makes listeners run in the order they were added.
int ReportReaderController::addListener(Listener listener) {
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void ReportReaderController::removeListener(int id) { listeners_.erase(id); }

void ReportReaderController::notify() {
    // Because the round runs on the copy, a listener removed by another one during it is still
    // called, and one added during it waits for the next change.
    const auto listeners = listeners_;  // a listener may remove itself
    for (const auto& [id, listener] : listeners) listener();
}

int ReportReaderController::dataLineCount() const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [](const ReportLine& line) { return line.type == LineType::data; }));
}

std::optional<std::string> ReportReaderController::currentFileName() const {
    if (!fromFile_) return std::nullopt;
    const std::size_t slash = fromFile_->rfind('\\');
    return slash == std::string::npos ? *fromFile_ : fromFile_->substr(slash + 1);
}

std::vector<PrintReportRow> ReportReaderController::extractedTableRows() const {
    std::vector<PrintReportRow> rows;
    // One pass each way keeps the nearest header above and footer below every line, for every
    // test a field takes its value from (none: any line of the type).
    const int count = static_cast<int>(lines_.size());
    // One lookup table, shared by the fields with the same type and test, so the passes over the
    // lines grow with the number of distinct tests and not with the number of fields. line[i] is
    // the index of the line that feeds line i, or -1 when there is none.
    struct Nearest {
        LineType type;
        std::optional<LineFilter> trap;
        std::vector<int> line;
    };
    std::vector<Nearest> nearest;
    // SIZE_MAX marks a field without a table: a data field, which reads its own line, or one of
    // unknown type, whose values stay empty.
    std::vector<std::size_t> sourceOf(fields_.size(), SIZE_MAX);
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const PrintReportFieldDefinition& field = fields_[f];
        if (field.rowType != LineType::header && field.rowType != LineType::footer) continue;
        const std::optional<LineFilter> trap = sourceTestOf(field);
        auto found = std::find_if(nearest.begin(), nearest.end(),
                                  [&](const Nearest& n) { return n.type == field.rowType && n.trap == trap; });
        if (found == nearest.end()) {
            Nearest fresh{field.rowType, trap, std::vector<int>(static_cast<std::size_t>(count), -1)};
            const auto takes = [&](int i) { return lines_[i].type == field.rowType && (!trap || trap->matches(lines_[i].text)); };
            if (field.rowType == LineType::header) {
                for (int i = 0, last = -1; i < count; ++i) {
                    fresh.line[i] = last;
                    if (takes(i)) last = i;
                }
            } else {
                for (int i = count - 1, next = -1; i >= 0; --i) {
                    fresh.line[i] = next;
                    if (takes(i)) next = i;
                }
            }
            nearest.push_back(std::move(fresh));
            // push_back may move the elements and invalidate `found`, so it is taken again. For
            // the same reason sourceOf keeps positions and not pointers.
            found = nearest.end() - 1;
        }
        sourceOf[f] = static_cast<std::size_t>(found - nearest.begin());
    }
    for (int i = 0; i < count; ++i) {
        if (lines_[i].type != LineType::data) continue;
        PrintReportRow row;
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const PrintReportFieldDefinition& field = fields_[f];
            int source = -1;
            if (field.rowType == LineType::data) source = i;
            else if (sourceOf[f] != SIZE_MAX) source = nearest[sourceOf[f]].line[static_cast<std::size_t>(i)];
            // A row without a header above or a footer below still gets the column, with an empty
            // value, so all rows have the same names in the same order.
            std::string value = source < 0 ? std::string() : cutValue(lines_[source].text, field);
            // createField keeps names unique, but updateField can rename a field to a name already
            // in use. The later field's value then wins, in the earlier one's place.
            const auto same = std::find_if(row.begin(), row.end(), [&](const auto& entry) { return entry.first == field.name; });
            if (same != row.end()) same->second = std::move(value);
            else row.emplace_back(field.name, std::move(value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool ReportReaderController::fieldsKeepTheirTests(LineType type) const {
    std::vector<const LineFilter*> tests;
    for (const PrintReportFieldDefinition& field : fields_) {
        if (field.rowType != type || !field.trap) continue;
        // A test that is no longer among the filters does not count. This happens after
        // clearFilters, which leaves the fields and their tests alone.
        if (std::find(filters_.begin(), filters_.end(), *field.trap) == filters_.end()) continue;
        // Tests are compared by value, so three fields marked through the same test count as one
        // and the result stays false.
        if (std::none_of(tests.begin(), tests.end(), [&](const LineFilter* t) { return *t == *field.trap; }))
            tests.push_back(&*field.trap);
    }
    return tests.size() >= 2;
}

// The answer depends on the other fields of the type too: adding or deleting one can switch this
// field between its own test and the nearest line. A field without a test takes the nearest line
// even while its neighbours keep theirs.
std::optional<LineFilter> ReportReaderController::sourceTestOf(const PrintReportFieldDefinition& field) const {
    if (field.rowType == LineType::data || !field.trap || !fieldsKeepTheirTests(field.rowType)) return std::nullopt;
    return field.trap;
}

std::optional<LineFilter> ReportReaderController::typingFilter(int index) const {
    if (index < 0 || index >= static_cast<int>(lines_.size())) return std::nullopt;
    const ReportLine& line = lines_[static_cast<std::size_t>(index)];
    if (line.type == LineType::unknown) return std::nullopt;
    for (const LineFilter& filter : filters_) {
        // Lines store their type but not the filter that gave it, so the filter is searched again
        // in order. The type has to agree, because a line keeps its type when an earlier filter of
        // another type is edited to match it as well.
        if (filter.lineType == line.type && filter.matches(line.text)) return filter;
    }
    return std::nullopt;
}

std::vector<std::string> ReportReaderController::spanValues(int startCol, int endCol, LineType type,
                                                            const std::optional<LineFilter>& trap) const {
    // A scratch field sends the span through cutValue, so these values are cut and trimmed just as
    // extractedTableRows does it. Empty cuts stay in the list.
    PrintReportFieldDefinition span;
    span.startCol = startCol;
    span.endCol = endCol;
    std::vector<std::string> values;
    for (const ReportLine& line : lines_) {
        if (line.type != type || (trap && !trap->matches(line.text))) continue;
        values.push_back(cutValue(line.text, span));
    }
    return values;
}

void ReportReaderController::loadReportFromText(const std::string& text, const std::string& path,
                                                std::optional<int> maxLines) {
    lines_.clear();
    std::size_t start = 0;
    while (true) {
        // The cap is tested before a line is added, and a cap of 0 or less means no cap.
        if (maxLines && *maxLines > 0 && static_cast<int>(lines_.size()) == *maxLines) break;
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed;
        lines_.push_back(ReportLine{static_cast<int>(lines_.size()), text.substr(start, end - start), LineType::unknown});
        // The text after the last line feed counts as a line even when empty: "a\nb\n" gives "a",
        // "b" and "", and an empty text gives one empty line.
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    // The selection holds line indexes of the previous report. Filters and fields stay and are
    // applied to the new one.
    selectedLines_.clear();
    fromFile_ = path;
    // Text loaded with a blank path keeps the table name it had.
    if (!config_text::isBlank(path)) tableName_ = suggestPrintReportTableNameFromFilePath(path);
    applyFilters();
    notify();
}

// Typed lines are left alone and the first matching filter wins, so the order of filters_ is their
// priority.
void ReportReaderController::applyFiltersQuietly() {
    for (ReportLine& line : lines_) {
        if (line.type != LineType::unknown) continue;
        for (const LineFilter& filter : filters_) {
            if (filter.matches(line.text)) {
                line.type = filter.lineType;
                break;
            }
        }
    }
}

void ReportReaderController::applyFilters() {
    applyFiltersQuietly();
    notify();
}

// Resets lines that no filter of their own type matches any more. It assigns no new type, so
// applyFilters has to follow to offer those lines to the remaining filters.
void ReportReaderController::retypeLines() {
    for (ReportLine& line : lines_) {
        if (line.type == LineType::unknown) continue;
        const bool kept = std::any_of(filters_.begin(), filters_.end(), [&](const LineFilter& filter) {
            return filter.lineType == line.type && filter.matches(line.text);
        });
        if (!kept) line.type = LineType::unknown;
    }
}

void ReportReaderController::addFilter(const LineFilter& filter) {
    // A new filter goes last and types only lines still unknown: a line already typed as data
    // stays data even if a new header filter matches it.
    filters_.push_back(filter);
    applyFilters();
    notify();
}

void ReportReaderController::updateFilter(int index, const LineFilter& filter) {
    if (index < 0 || index >= static_cast<int>(filters_.size())) return;
    // The fields of the old test follow it; a test of another line type no longer feeds them.
    for (PrintReportFieldDefinition& field : fields_) {
        // Must run before filters_[index] is overwritten, since the old test is what identifies
        // the fields to change.
        if (field.trap != filters_[index]) continue;
        field.trap = filter.lineType == field.rowType ? std::optional<LineFilter>(filter) : std::nullopt;
    }
    filters_[index] = filter;
    retypeLines();
    applyFilters();
    notify();
}

void ReportReaderController::removeFilter(int index) {
    if (index < 0 || index >= static_cast<int>(filters_.size())) return;
    const LineType removed = filters_[index].lineType;
    // Copied before the erase, which shifts the later filters into this position.
    const LineFilter gone = filters_[index];
    filters_.erase(filters_.begin() + index);
    // A field whose test is gone takes its value from any line of its type, as a field of a
    // definition that names no test for it does.
    if (std::find(filters_.begin(), filters_.end(), gone) == filters_.end()) {
        for (PrintReportFieldDefinition& field : fields_) {
            if (field.trap == gone) field.trap.reset();
        }
    }
    const bool typeRemains = std::any_of(filters_.begin(), filters_.end(),
                                         [&](const LineFilter& filter) { return filter.lineType == removed; });
    if (!typeRemains) {
        // Without a filter of the type no line can have it, so its fields would give nothing but
        // empty values; this covers data fields too.
        std::erase_if(fields_, [&](const PrintReportFieldDefinition& field) { return field.rowType == removed; });
    }
    retypeLines();
    applyFilters();
    notify();
}

void ReportReaderController::clearFilters() {
    filters_.clear();
    // No filter is left to support a type, so a plain reset replaces retypeLines. The fields
    // survive, unlike in removeFilter, and work again once filters are added.
    for (ReportLine& line : lines_) line.type = LineType::unknown;
    notify();
}

void ReportReaderController::createField(const std::string& name, int startCol, int endCol, LineType rowType,
                                         const std::optional<std::string>& dateFormatId,
                                         const std::optional<std::string>& dateTimeFormatId,
                                         std::optional<int> decimals, const std::string& fieldType,
                                         bool decimalComma, const std::optional<LineFilter>& trap) {
    // Settings that do not fit the field are dropped here: decimals and the decimal comma outside
    // Number, and a test of another line type or on a data field, which reads its own line.
    PrintReportFieldDefinition field{name,         startCol,         endCol, rowType, fieldType,
                                     dateFormatId, dateTimeFormatId, decimalsFor(fieldType, decimals),
                                     decimalComma && fieldType == "Number",
                                     trap && trap->lineType == rowType && rowType != LineType::data ? trap : std::nullopt};
    // The name is the key: a field created under an existing name replaces that one in place, so
    // the column order does not change.
    const auto same = std::find_if(fields_.begin(), fields_.end(),
                                   [&](const PrintReportFieldDefinition& existing) { return existing.name == name; });
    if (same != fields_.end()) *same = std::move(field);
    else fields_.push_back(std::move(field));
    notify();
}

void ReportReaderController::updateField(int index, const std::string& name, int startCol, int endCol,
                                         const std::string& fieldType, const std::optional<std::string>& dateFormatId,
                                         const std::optional<std::string>& dateTimeFormatId,
                                         std::optional<int> decimals) {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return;
    const PrintReportFieldDefinition& old = fields_[index];
    // No decimals given means keep the old ones: a Number field with 3 stays at 3, while one that
    // was a String has none and gets 2.
    const std::optional<int> given = decimals ? decimals : old.decimals;
    // The line type, the test and the decimal comma come from the old field. `old` refers to the
    // element being replaced, which works because the new value is complete before the assignment.
    fields_[index] = PrintReportFieldDefinition{name,         startCol,         endCol, old.rowType, fieldType,
                                                dateFormatId, dateTimeFormatId, decimalsFor(fieldType, given),
                                                old.decimalComma && fieldType == "Number", old.trap};
    notify();
}

void ReportReaderController::deleteField(int index) {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return;
    fields_.erase(fields_.begin() + index);
    notify();
}

void ReportReaderController::clearFields() {
    fields_.clear();
    notify();
}

void ReportReaderController::setTableName(const std::string& name) {
    // Taken as given, without the clean-up a name from a path gets. The next load with a path that
    // is not blank replaces it.
    tableName_ = name;
    notify();
}

void ReportReaderController::toggleLineSelection(int index, bool extend) {
    if (extend && !selectedLines_.empty()) {
        // The first selected line is the anchor and the range runs in ascending order whichever
        // way it extends: with 5 selected, extending to 2 gives 2, 3, 4, 5.
        const int anchor = selectedLines_.front();
        selectedLines_.clear();
        for (int i = std::min(index, anchor); i <= std::max(index, anchor); ++i) selectedLines_.push_back(i);
    } else {
        const auto found = std::find(selectedLines_.begin(), selectedLines_.end(), index);
        // Without extend, a selected line is taken out and the others stay, while an unselected
        // one replaces the whole selection: from 2, 3, 4, index 3 leaves 2, 4 and index 7 leaves
        // 7.
        if (found != selectedLines_.end()) selectedLines_.erase(found);
        else selectedLines_ = {index};
    }
    notify();
}

// No value means that no field is hovered. Listeners are called even when the index has not
// changed.
void ReportReaderController::setHoveredField(std::optional<int> index) {
    hoveredFieldIndex_ = index;
    notify();
}

}  // namespace fernhollow
