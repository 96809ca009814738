#include "core/sql_generators/csv_column_formats.h"

#include <algorithm>

#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

bool lacksFormat(const CsvColumnImportSpec& spec) {
    return (spec.typeKey == "date" && !spec.dateFormatId) || (spec.typeKey == "datetime" && !spec.dateTimeFormatId);
}

// The order of day and month the column's values show: a number past 12 in the first place of
// a day-month-year value (or the date of a date-time) is a day, in the second place a day after
// the month. The order more values show; where none or as many show each, the order of the
// format that reads the most values, month first when that format has none.
DayMonthOrder shownDayMonthOrder(const std::vector<std::string>& samples, std::optional<DayMonthOrder> best) {
    static const ConfigRegex numbers(R"(^(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})(?:$|[\sT]))");
    std::size_t dayFirst = 0;
    std::size_t monthFirst = 0;
    for (const std::string& sample : samples) {
        const auto m = numbers.search(normalizeDateSample(sample));
        if (!m) continue;
        const int a = std::stoi(*m->group(1));
        const int b = std::stoi(*m->group(2));
        if (a > 12 && a <= 31 && b >= 1 && b <= 12) ++dayFirst;
        if (b > 12 && b <= 31 && a >= 1 && a <= 12) ++monthFirst;
    }
    if (dayFirst != monthFirst) return dayFirst > monthFirst ? DayMonthOrder::dayFirst : DayMonthOrder::monthFirst;
    return best.value_or(DayMonthOrder::monthFirst);
}

}  // namespace

void decideCsvColumnFormats(std::vector<CsvColumnImportSpec>& specs, const std::string& path,
                            const ImportDataInput& csv) {
    if (std::none_of(specs.begin(), specs.end(), lacksFormat)) return;
    const std::size_t skip = static_cast<std::size_t>(std::max(0, csv.linesToSkip));
    CsvFileHead head;
    try {
        head = readCsvFileHead(path, skip + kCsvSampleLines, csv.shape);
    } catch (const CsvFileReadError&) {
        return;
    }
    if (head.lines.size() <= skip) return;
    const std::string delimiter = normalizeCsvDelimiterForSql(csv.delimiter);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = skip; i < head.lines.size(); ++i)
        rows.push_back(parseDelimitedCsvLine(head.lines[i], delimiter, csv.shape.quote));
    const std::size_t width = rows.front().size();
    if (!head.wholeFile) {
        for (const std::string& line : readCsvFileSpread(path, head.readAs, csv.shape.quote, head.bytesRead)) {
            auto row = parseDelimitedCsvLine(line, delimiter, csv.shape.quote);
            if (row.size() == width) rows.push_back(std::move(row));
        }
    }
    const std::vector<std::string> header = csv.header ? csvWizardColumnNames(rows.front()) : std::vector<std::string>{};
    for (CsvColumnImportSpec& spec : specs) {
        if (!lacksFormat(spec)) continue;
        std::ptrdiff_t column = spec.position ? *spec.position - 1 : -1;
        if (!spec.position && csv.header) column = columnPlacesByName({spec.sourceName.value_or(spec.name)}, header).front();
        if (column < 0) continue;
        std::vector<std::string> samples;
        for (std::size_t r = csv.header ? 1 : 0; r < rows.size(); ++r) {
            if (static_cast<std::size_t>(column) >= rows[r].size()) continue;
            std::string cell = config_text::trim(rows[r][static_cast<std::size_t>(column)]);
            if (!cell.empty()) samples.push_back(std::move(cell));
        }
        if (samples.empty()) continue;
        if (spec.typeKey == "date") {
            const TextDateFormat best = dateColumnTextFormat(samples);
            spec.dateFormatId = best.storageId();
            spec.dateOrder = shownDayMonthOrder(samples, dayMonthOrderOf(best));
            continue;
        }
        const TextDateTimeFormat format = inferTextDateTimeFormat(samples);
        // A column none of the known forms reads keeps the reading of any form.
        if (std::any_of(samples.begin(), samples.end(),
                        [&](const std::string& s) { return parseTextToIsoDateTime(s, format).has_value(); })) {
            spec.dateTimeFormatId = format.storageId();
            spec.dateOrder = shownDayMonthOrder(samples, dayMonthOrderOf(format));
        }
    }
}

}  // namespace fernhollow
