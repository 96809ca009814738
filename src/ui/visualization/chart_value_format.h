#pragma once

#include <vector>

#include <QString>

namespace fernhollow::ui {

// Number texts of the charts. The patterns are written with "," grouping and "." as the decimal
// mark whatever the machine's locale, so a chart reads the same everywhere.
class ChartValueFormat {
public:
    enum class Pattern {
        grouped2,   // "#,##0.##": 1,234.5; at most two fraction digits, no trailing zeros
        integer,    // "#,##0": 1,235
        ungrouped2, // "0.##": 1234.5, as ids and codes are written
        percent1,   // "0.#": 33.3, 50; no grouping
        compact,    // 1.23K, 45.6M, 7B: three significant digits with a K/M/B/T suffix
    };

    explicit ChartValueFormat(Pattern pattern = Pattern::grouped2, int fixedDecimals = 0)
        : pattern_(pattern), fixedDecimals_(fixedDecimals) {}
    QString format(double value) const;
    Pattern pattern() const { return pattern_; }

    // The chart value format of the category and pie renderers ("#,##0.##").
    static QString value(double value) { return ChartValueFormat().format(value); }
    // The chart value format for the values of one chart: every value is written with as many
    // fraction digits (at most two) as the one that needs most, so 361,754.5 stands as
    // 361,754.50 beside 341,754.13.
    static ChartValueFormat forValues(const std::vector<double>& values);

private:
    Pattern pattern_;
    int fixedDecimals_ = 0;  // grouped2: fraction digits always written
};

}  // namespace fernhollow::ui
