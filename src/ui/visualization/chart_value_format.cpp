#include "ui/visualization/chart_value_format.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>

namespace fernhollow::ui {
namespace {

// The magnitude in fixed notation with `decimals` fraction digits (trailing zeros dropped),
// grouped by thousands when asked.
std::string fixed(double magnitude, int decimals, bool grouped, int keptDecimals = 0) {
    // Halves round away from zero (1234.5 is written 1,235), as people expect of a report.
    const double power = std::pow(10.0, decimals);
    if (magnitude * power < 1e15) magnitude = std::round(magnitude * power) / power;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    std::string text(buffer);
    std::string fraction;
    const auto point = text.find('.');
    if (point != std::string::npos) {
        fraction = text.substr(point + 1);
        text.resize(point);
        while (fraction.size() > static_cast<size_t>(keptDecimals) && fraction.back() == '0') fraction.pop_back();
    }
    if (grouped) {
        // Front to back: GCC's optimiser takes inserts into the middle for copies out of bounds.
        std::string digits;
        digits.swap(text);
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
            text += digits[i];
        }
    }
    if (fraction.empty()) return text;
    text += '.';
    text += fraction;
    return text;
}

std::string compact(double magnitude) {
    static constexpr const char* kSuffixes[] = {"", "K", "M", "B", "T"};
    size_t tier = 0;
    double scaled = magnitude;
    for (;;) {
        // Three significant digits; a value that rounds up to 1000 moves to the next suffix.
        const int decimals = scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2;
        const double rounded = std::round(scaled * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        if (rounded >= 1000 && tier + 1 < std::size(kSuffixes)) {
            scaled /= 1000;
            ++tier;
            continue;
        }
        return fixed(rounded, decimals, tier + 1 == std::size(kSuffixes)) + kSuffixes[tier];
    }
}

}  // namespace

QString ChartValueFormat::format(double value) const {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E");
    const double magnitude = std::fabs(value);
    std::string body;
    switch (pattern_) {
        case Pattern::grouped2: body = fixed(magnitude, 2, true, fixedDecimals_); break;
        case Pattern::integer: body = fixed(magnitude, 0, true); break;
        case Pattern::ungrouped2: body = fixed(magnitude, 2, false); break;
        case Pattern::percent1: body = fixed(magnitude, 1, false); break;
        case Pattern::compact: body = compact(magnitude); break;
    }
    // A value that rounds to zero is written without a sign.
    const bool zero = body.find_first_not_of("0.,") == std::string::npos;
    return QString::fromStdString((value < 0 && !zero ? "-" : "") + body);
}

ChartValueFormat ChartValueFormat::forValues(const std::vector<double>& values) {
    int decimals = 0;
    for (double value : values) {
        if (!std::isfinite(value)) continue;
        const std::string text = fixed(std::fabs(value), 2, false);
        const auto point = text.find('.');
        if (point != std::string::npos) decimals = std::max(decimals, static_cast<int>(text.size() - point - 1));
        if (decimals == 2) break;
    }
    return ChartValueFormat(Pattern::grouped2, decimals);
}

}  // namespace fernhollow::ui
