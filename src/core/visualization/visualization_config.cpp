/*
 * Converts chart settings to and from JSON, copies them with edits, and derives titles from them.
 * Two sets of tables drive the work: one EnumTable per enumeration pairs members with their texts,
 * and jsonKeys pairs each JSON key with a pointer to a configuration field. fromJson and toJson
 * both walk jsonKeys and visit the pointer with ReadValue or WriteValue, so reading and writing
 * share one key list. Enumeration fields go on through fromIdText when read and enumId when
 * written. copyWith doesn't use jsonKeys and names its fields one by one, so a new field has to be
 * added there separately.
 */
#include "core/visualization/visualization_config.h"

#include <algorithm>
#include <variant>

#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_json_text.h"

namespace fernhollow {

namespace {

using config_text::isBlank;
using config_text::trim;
using visualization_json::textForm;

// One member with its texts. Only id and the two alsoRead texts are matched when reading;
// displayName is not, so the text "Scatter Diagram" finds no chart type and reads as pie.
template <class E>
struct EnumRow {
    E member;
    const char* memberName;
    const char* id;
    const char* displayName;
    // Null when a row omits it. The text must be lower case, because fromIdText lower-cases its
    // input before comparing.
    const char* alsoRead = nullptr;  // extra readings of a stored text
    const char* alsoRead2 = nullptr;
};

// Declared without a body, so using rowOf or fromIdText with an enumeration that has no
// specialization below fails to compile.
template <class E>
struct EnumTable;

template <>
struct EnumTable<VisualizationChartType> {
    static constexpr const char* name = "VisualizationChartType";
    // Matches the default of chartType in VisualizationConfig, so an unknown text and a missing
    // key give the same chart. The other tables keep the same agreement with their fields; change
    // both together.
    static constexpr VisualizationChartType fallback = VisualizationChartType::pie;
    static const std::vector<EnumRow<VisualizationChartType>>& rows() {
        using E = VisualizationChartType;
        // Built on the first call and kept until the program ends, which lets rowOf return
        // references into it. Row order is also the order enumMembers returns.
        static const std::vector<EnumRow<E>> table = {
            {E::bar, "bar", "bar", "Bar"},       {E::column, "column", "column", "Column"},
            {E::line, "line", "line", "Line"},   {E::area, "area", "area", "Area"},
            {E::pie, "pie", "pie", "Pie"},       {E::scatter, "scatter", "scatter", "Scatter Diagram"},
        };
        return table;
    }
};

template <>
struct EnumTable<VisualizationAggregation> {
    static constexpr const char* name = "VisualizationAggregation";
    static constexpr VisualizationAggregation fallback = VisualizationAggregation::sum;
    static const std::vector<EnumRow<VisualizationAggregation>>& rows() {
        using E = VisualizationAggregation;
        // The short forms are for reading only: a stored "avg" becomes average, and toJson then
        // writes it back as "average".
        static const std::vector<EnumRow<E>> table = {
            {E::sum, "sum", "sum", "Sum"},
            {E::count, "count", "count", "Count"},
            {E::average, "average", "average", "Average", "avg"},
            {E::minimum, "minimum", "minimum", "Minimum", "min"},
            {E::maximum, "maximum", "maximum", "Maximum", "max"},
        };
        return table;
    }
};

template <>
struct EnumTable<VisualizationLineStyle> {
    static constexpr const char* name = "VisualizationLineStyle";
    static constexpr VisualizationLineStyle fallback = VisualizationLineStyle::straight;
    static const std::vector<EnumRow<VisualizationLineStyle>>& rows() {
        using E = VisualizationLineStyle;
        // "curved" and "step" are accepted on reading, but enumId returns "smooth" and "stepped"
        // for them.
        static const std::vector<EnumRow<E>> table = {
            {E::straight, "straight", "straight", "Straight"},
            {E::smooth, "smooth", "smooth", "Smooth", "curved"},
            {E::stepped, "stepped", "stepped", "Stepped", "step"},
        };
        return table;
    }
};

template <>
struct EnumTable<ScatterPointStyle> {
    static constexpr const char* name = "ScatterPointStyle";
    static constexpr ScatterPointStyle fallback = ScatterPointStyle::fixedSize;
    static const std::vector<EnumRow<ScatterPointStyle>>& rows() {
        using E = ScatterPointStyle;
        // These ids contain capitals, which a lower-cased key can never equal. "sizeByField" is
        // therefore found through "sizebyfield", while "fixedSize" matches no row and arrives at
        // the right member through the fallback. Another id with capitals would need its
        // lower-case form in alsoRead.
        static const std::vector<EnumRow<E>> table = {
            {E::fixedSize, "fixedSize", "fixedSize", "Fixed Size (Scatter Diagram)"},
            {E::sizeByField, "sizeByField", "sizeByField", "Size by Field (Bubble Chart)",
             "sizebyfield", "size_by_field"},
        };
        return table;
    }
};

template <>
struct EnumTable<VisualizationAxisNumberFormat> {
    static constexpr const char* name = "VisualizationAxisNumberFormat";
    static constexpr VisualizationAxisNumberFormat fallback = VisualizationAxisNumberFormat::automatic;
    static const std::vector<EnumRow<VisualizationAxisNumberFormat>>& rows() {
        using E = VisualizationAxisNumberFormat;
        // Both texts of automatic are "auto", so diagnosticName gives
        // "VisualizationAxisNumberFormat.auto" rather than the C++ member name.
        static const std::vector<EnumRow<E>> table = {
            {E::automatic, "auto", "auto", "Automatic"},
            {E::integer, "integer", "integer", "Integer"},
            {E::decimal, "decimal", "decimal", "Decimal"},
            {E::compact, "compact", "compact", "Compact"},
        };
        return table;
    }
};

template <>
struct EnumTable<ScatterTrendLine> {
    static constexpr const char* name = "ScatterTrendLine";
    static constexpr ScatterTrendLine fallback = ScatterTrendLine::none;
    static const std::vector<EnumRow<ScatterTrendLine>>& rows() {
        using E = ScatterTrendLine;
        static const std::vector<EnumRow<E>> table = {
            {E::none, "none", "none", "None"},
            {E::linear, "linear", "linear", "Linear trend line"},
        };
        return table;
    }
};

// Linear search by member; the tables hold six rows at most. The reference points into a static
// table, so string views made from its texts stay valid.
template <class E>
const EnumRow<E>& rowOf(E value) {
    for (const auto& row : EnumTable<E>::rows()) {
        if (row.member == value) return row;
    }
    // Reached only by a value without a row, such as an out-of-range cast. It gives the first row,
    // which is not always the fallback: for chart types it is bar, not pie.
    return EnumTable<E>::rows().front();
}

// The first matching row wins and nothing is reported on a miss. For aggregations, " AVG " becomes
// "avg", fails against the id "average", then matches alsoRead and gives average; "median" matches
// nothing and gives sum.
template <class E>
E fromIdText(std::string_view id) {
    const std::string key = config_text::toLower(trim(id));
    for (const auto& row : EnumTable<E>::rows()) {
        if (key == row.id) return row.member;
        // The null test must come first, since comparing a std::string with a null character
        // pointer is undefined behaviour.
        if (row.alsoRead && key == row.alsoRead) return row.member;
        if (row.alsoRead2 && key == row.alsoRead2) return row.member;
    }
    return EnumTable<E>::fallback;
}

// A JSON number is taken directly, an integer being converted to double; any other value is parsed
// from its text form. None means no number could be read, and the caller decides what that does to
// the field.
std::optional<double> realForm(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    const auto text = textForm(value);
    if (!text) return std::nullopt;
    return parseFloatingPointText(*text);
}

// Both branches are spelled as JSON values so that the conditional has one type. The null written
// for an absent number is skipped by fromJson, so it comes back as none.
nlohmann::ordered_json optionalJson(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

using C = VisualizationConfig;
using Member = std::variant<std::string C::*, std::optional<std::string> C::*, bool C::*, double C::*,
                            std::optional<double> C::*, std::vector<std::string> C::*, VisualizationChartType C::*,
                            VisualizationAggregation C::*, VisualizationLineStyle C::*, ScatterPointStyle C::*,
                            VisualizationAxisNumberFormat C::*, ScatterTrendLine C::*>;

// The type held in member selects the overload of ReadValue or WriteValue. A field of a type not
// yet in Member needs a new alternative there and, unless it is an enumeration with a table, an
// overload in both visitors.
struct JsonKey {
    const char* key;
    Member member;
};

// The JSON object's keys, in their stored order.
const std::vector<JsonKey>& jsonKeys() {
    // A field left out of this list is neither read nor written. The order is that of toJson's
    // output and differs from the struct's: showLegend, for example, comes right after showValue
    // here.
    static const std::vector<JsonKey> keys = {
        {"chartType", &C::chartType},
        {"sourceTable", &C::sourceTable},
        {"title", &C::title},
        {"subtitle", &C::subtitle},
        {"categoryField", &C::categoryField},
        {"valueField", &C::valueField},
        {"secondaryValueField", &C::secondaryValueField},
        {"aggregation", &C::aggregation},
        {"showPercentage", &C::showPercentage},
        {"showValue", &C::showValue},
        {"showLegend", &C::showLegend},
        {"excludeBlankCategories", &C::excludeBlankCategories},
        {"sortDescending", &C::sortDescending},
        {"donutHole", &C::donutHole},
        {"lineStyle", &C::lineStyle},
        {"xAxisField", &C::xAxisField},
        {"yAxisField", &C::yAxisField},
        {"groupField", &C::groupField},
        {"pointLabelField", &C::pointLabelField},
        {"tooltipFields", &C::tooltipFields},
        {"pointStyle", &C::pointStyle},
        {"pointSize", &C::pointSize},
        {"bubbleSizeField", &C::bubbleSizeField},
        {"bubbleMinSize", &C::bubbleMinSize},
        {"bubbleMaxSize", &C::bubbleMaxSize},
        {"pointOpacity", &C::pointOpacity},
        {"showGridlines", &C::showGridlines},
        {"showPointLabels", &C::showPointLabels},
        {"showTrendStats", &C::showTrendStats},
        {"xAxisTitle", &C::xAxisTitle},
        {"yAxisTitle", &C::yAxisTitle},
        {"xAxisMin", &C::xAxisMin},
        {"xAxisMax", &C::xAxisMax},
        {"yAxisMin", &C::yAxisMin},
        {"yAxisMax", &C::yAxisMax},
        {"xAxisNumberFormat", &C::xAxisNumberFormat},
        {"yAxisNumberFormat", &C::yAxisNumberFormat},
        {"showZeroBaseline", &C::showZeroBaseline},
        {"trendLine", &C::trendLine},
        {"correlationCoefficient", &C::correlationCoefficient},
        {"rSquared", &C::rSquared},
    };
    return keys;
}

// Reads one present, non-null value into the field; the field already holds its default.
struct ReadValue {
    // Both members are references, so the visitor must not outlive the configuration and the JSON
    // value; fromJson creates it just for one visit call.
    C& config;
    const nlohmann::ordered_json& value;

    // A value without a text form still overwrites the field, with the value_or text; flags and
    // plain numbers keep their default instead.
    void operator()(std::string C::*member) const { config.*member = textForm(value).value_or(""); }
    void operator()(std::optional<std::string> C::*member) const { config.*member = textForm(value); }
    // A flag takes a JSON boolean only; any other value leaves the default.
    void operator()(bool C::*member) const {
        if (value.is_boolean()) config.*member = value.get<bool>();
    }
    // Assigns only when a number was read, so an unreadable pointSize stays at 6.0. The optional
    // overload below assigns either way and ends up as none.
    void operator()(double C::*member) const {
        if (const auto real = realForm(value)) config.*member = *real;
    }
    void operator()(std::optional<double> C::*member) const { config.*member = realForm(value); }
    // Builds a new list, so a value that is not an array leaves the field empty. Elements without
    // text and blank ones are dropped; the rest are trimmed and keep their order and any
    // duplicates, so [" City ", "  ", "City"] gives two entries "City".
    void operator()(std::vector<std::string> C::*member) const {
        std::vector<std::string> entries;
        if (value.is_array()) {
            for (const auto& element : value) {
                const auto text = textForm(element);
                if (!text) continue;
                std::string trimmed = trim(*text);
                if (!trimmed.empty()) entries.push_back(std::move(trimmed));
            }
        }
        config.*member = std::move(entries);
    }
    // Takes the enumeration fields. The overloads above are not templates and win for their exact
    // types, so this one is left with the types that have an EnumTable.
    template <class E>
    void operator()(E C::*member) const {
        config.*member = fromIdText<E>(textForm(value).value_or(""));
    }
};

// Every overload returns ordered_json because std::visit requires a single result type for all
// alternatives.
struct WriteValue {
    const C& config;

    nlohmann::ordered_json operator()(std::string C::*member) const { return config.*member; }
    nlohmann::ordered_json operator()(std::optional<std::string> C::*member) const {
        return visualization_json::optionalText(config.*member);
    }
    nlohmann::ordered_json operator()(bool C::*member) const { return config.*member; }
    nlohmann::ordered_json operator()(double C::*member) const { return config.*member; }
    nlohmann::ordered_json operator()(std::optional<double> C::*member) const { return optionalJson(config.*member); }
    // Starts from an explicit array so that an empty list is written as [] and not as null.
    nlohmann::ordered_json operator()(std::vector<std::string> C::*member) const {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& entry : config.*member) array.push_back(entry);
        return array;
    }
    template <class E>
    nlohmann::ordered_json operator()(E C::*member) const {
        // Copied into a std::string, so the JSON value owns its text.
        return std::string(enumId(config.*member));
    }
};

// For fields that are not optional themselves. An empty string or list in the change counts as a
// value and replaces the field; only an unset change leaves it alone. Optional fields can't use
// this, as the two arguments would deduce different types for T.
template <class T>
void take(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

}  // namespace

// Defines the functions the header declares for one enumeration. It stands outside the unnamed
// namespace because these need external linkage, yet it can still use the private tables. Each
// text function goes through rowOf, so an out-of-range value yields the first row's text.
#define FERNHOLLOW_VIZ_ENUM(E)                                                              \
    std::string_view enumId(E value) { return rowOf(value).id; }                            \
    std::string_view displayName(E value) { return rowOf(value).displayName; }              \
    std::string diagnosticName(E value) {                                                   \
        return std::string(EnumTable<E>::name) + "." + rowOf(value).memberName;             \
    }                                                                                       \
    template <>                                                                             \
    std::vector<E> enumMembers<E>() {                                                       \
        std::vector<E> members;                                                             \
        for (const auto& row : EnumTable<E>::rows()) members.push_back(row.member);         \
        return members;                                                                     \
    }

// An enumeration added to the header needs its line here as well as its EnumTable, or its
// functions are declared but never defined.
FERNHOLLOW_VIZ_ENUM(VisualizationChartType)
FERNHOLLOW_VIZ_ENUM(VisualizationAggregation)
FERNHOLLOW_VIZ_ENUM(VisualizationLineStyle)
FERNHOLLOW_VIZ_ENUM(ScatterPointStyle)
FERNHOLLOW_VIZ_ENUM(VisualizationAxisNumberFormat)
FERNHOLLOW_VIZ_ENUM(ScatterTrendLine)
#undef FERNHOLLOW_VIZ_ENUM

VisualizationChartType visualizationChartTypeFromId(std::string_view id) {
    // The named readers expose fromIdText, which is private to this file, for one enumeration
    // each.
    return fromIdText<VisualizationChartType>(id);
}
VisualizationAggregation visualizationAggregationFromId(std::string_view id) {
    return fromIdText<VisualizationAggregation>(id);
}
VisualizationLineStyle visualizationLineStyleFromId(std::string_view id) {
    return fromIdText<VisualizationLineStyle>(id);
}
ScatterPointStyle scatterPointStyleFromId(std::string_view id) { return fromIdText<ScatterPointStyle>(id); }
VisualizationAxisNumberFormat visualizationAxisNumberFormatFromId(std::string_view id) {
    return fromIdText<VisualizationAxisNumberFormat>(id);
}
ScatterTrendLine scatterTrendLineFromId(std::string_view id) { return fromIdText<ScatterTrendLine>(id); }

// The switch has no default, so compilers can warn when a new member lacks a case. The last return
// serves values outside the enumeration.
std::string_view sqlFunction(VisualizationAggregation aggregation) {
    switch (aggregation) {
        case VisualizationAggregation::sum: return "SUM";
        case VisualizationAggregation::count: return "COUNT";
        case VisualizationAggregation::average: return "AVG";
        case VisualizationAggregation::minimum: return "MIN";
        case VisualizationAggregation::maximum: return "MAX";
    }
    return "SUM";
}

VisualizationConfig::VisualizationConfig(std::string sourceTable_) : sourceTable(std::move(sourceTable_)) {}

VisualizationConfig VisualizationConfig::fromJson(const nlohmann::ordered_json& object,
                                                  const std::string& fallbackTable) {
    // Starts from the struct's defaults and the fallback table name; every key skipped below
    // leaves these in place.
    VisualizationConfig config(fallbackTable);
    if (!object.is_object()) return config;
    for (const JsonKey& key : jsonKeys()) {
        const auto found = object.find(key.key);
        // A null is treated like a missing key. Keys that jsonKeys doesn't list are never looked
        // at, so they are lost when the configuration is written again.
        if (found == object.end() || found->is_null()) continue;
        std::visit(ReadValue{config, *found}, key.member);
    }
    // Runs after all keys are read: a stored 0 becomes 0.05 and 3 becomes 1.0. Sizes and axis
    // bounds are kept as read.
    config.pointOpacity = std::clamp(config.pointOpacity, 0.05, 1.0);
    return config;
}

nlohmann::ordered_json VisualizationConfig::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so the output follows jsonKeys; the ordinary json type
    // would sort the keys by name.
    for (const JsonKey& key : jsonKeys()) json[key.key] = std::visit(WriteValue{*this}, key.member);
    return json;
}

// Changes are taken as given: the opacity clamp and the trimming of tooltip entries belong to the
// JSON reader.
VisualizationConfig VisualizationConfig::copyWith(const VisualizationConfigChanges& c) const {
    VisualizationConfig copy = *this;
    take(copy.chartType, c.chartType);
    take(copy.sourceTable, c.sourceTable);
    // An unset change means "keep", so it can't also mean "remove"; that is why optional fields
    // have separate clear flags.
    if (c.title) copy.title = c.title;
    if (c.subtitle) copy.subtitle = c.subtitle;
    take(copy.categoryField, c.categoryField);
    take(copy.valueField, c.valueField);
    take(copy.secondaryValueField, c.secondaryValueField);
    take(copy.aggregation, c.aggregation);
    take(copy.showPercentage, c.showPercentage);
    take(copy.showValue, c.showValue);
    take(copy.showLegend, c.showLegend);
    take(copy.excludeBlankCategories, c.excludeBlankCategories);
    take(copy.sortDescending, c.sortDescending);
    take(copy.donutHole, c.donutHole);
    take(copy.lineStyle, c.lineStyle);
    take(copy.xAxisField, c.xAxisField);
    take(copy.yAxisField, c.yAxisField);
    take(copy.groupField, c.groupField);
    take(copy.pointLabelField, c.pointLabelField);
    take(copy.tooltipFields, c.tooltipFields);
    take(copy.pointStyle, c.pointStyle);
    take(copy.pointSize, c.pointSize);
    take(copy.bubbleSizeField, c.bubbleSizeField);
    take(copy.bubbleMinSize, c.bubbleMinSize);
    take(copy.bubbleMaxSize, c.bubbleMaxSize);
    take(copy.pointOpacity, c.pointOpacity);
    take(copy.showGridlines, c.showGridlines);
    take(copy.showPointLabels, c.showPointLabels);
    take(copy.showTrendStats, c.showTrendStats);
    if (c.xAxisTitle) copy.xAxisTitle = c.xAxisTitle;
    if (c.yAxisTitle) copy.yAxisTitle = c.yAxisTitle;
    if (c.xAxisMin) copy.xAxisMin = c.xAxisMin;
    if (c.xAxisMax) copy.xAxisMax = c.xAxisMax;
    if (c.yAxisMin) copy.yAxisMin = c.yAxisMin;
    if (c.yAxisMax) copy.yAxisMax = c.yAxisMax;
    take(copy.xAxisNumberFormat, c.xAxisNumberFormat);
    take(copy.yAxisNumberFormat, c.yAxisNumberFormat);
    take(copy.showZeroBaseline, c.showZeroBaseline);
    take(copy.trendLine, c.trendLine);
    if (c.correlationCoefficient) copy.correlationCoefficient = c.correlationCoefficient;
    if (c.rSquared) copy.rSquared = c.rSquared;

    // The clears must stay after the assignments for a flag to win: a change with title "Sales"
    // and clearTitle set leaves no title.
    if (c.clearTitle) copy.title.reset();
    if (c.clearSubtitle) copy.subtitle.reset();
    if (c.clearXAxisTitle) copy.xAxisTitle.reset();
    if (c.clearYAxisTitle) copy.yAxisTitle.reset();
    if (c.clearXAxisMin) copy.xAxisMin.reset();
    if (c.clearXAxisMax) copy.xAxisMax.reset();
    if (c.clearYAxisMin) copy.yAxisMin.reset();
    if (c.clearYAxisMax) copy.yAxisMax.reset();
    if (c.clearCorrelation) copy.correlationCoefficient.reset();
    if (c.clearRSquared) copy.rSquared.reset();
    // These three are plain strings, so they are emptied rather than reset; isBlank is how absence
    // is tested for such fields.
    if (c.clearSecondaryValueField) copy.secondaryValueField.clear();
    if (c.clearGroupField) copy.groupField.clear();
    if (c.clearPointLabelField) copy.pointLabelField.clear();
    return copy;
}

// A scatter chart needs x and y, and the bubble size field only when points are sized by field.
// The other types need category and value, even for a count. Optional extras such as groupField
// are not checked.
bool VisualizationConfig::hasRequiredFields() const {
    if (chartType == VisualizationChartType::scatter) {
        if (isBlank(xAxisField) || isBlank(yAxisField)) return false;
        return pointStyle != ScatterPointStyle::sizeByField || !isBlank(bubbleSizeField);
    }
    return !isBlank(categoryField) && !isBlank(valueField);
}

// A given title wins after trimming. Otherwise the title is built from field names, for example
// "Price vs Area" for y Price and x Area, or "Average Amount by Vendor".
std::string VisualizationConfig::resolvedTitle() const {
    const std::string given = trim(title.value_or(""));
    if (!given.empty()) return given;
    // Checked before any name is used, so a half-configured chart doesn't get a title with a gap
    // such as " by Vendor".
    if (!hasRequiredFields()) return "Visualization";
    if (chartType == VisualizationChartType::scatter) return yAxisField + " vs " + xAxisField;
    // A sum is the value itself ("Amount by Vendor"); any other aggregation is named, so a count
    // is not titled as the amounts it counts.
    switch (aggregation) {
        case VisualizationAggregation::sum: break;
        case VisualizationAggregation::count: return "Count of " + valueField + " by " + categoryField;
        case VisualizationAggregation::average: return "Average " + valueField + " by " + categoryField;
        case VisualizationAggregation::minimum: return "Minimum " + valueField + " by " + categoryField;
        case VisualizationAggregation::maximum: return "Maximum " + valueField + " by " + categoryField;
    }
    return valueField + " by " + categoryField;
}

// Falls back to the field name exactly as stored. That name can be empty, since hasRequiredFields
// demands the axis fields of scatter charts only.
std::string VisualizationConfig::resolvedXAxisTitle() const {
    const std::string given = trim(xAxisTitle.value_or(""));
    return given.empty() ? xAxisField : given;
}

std::string VisualizationConfig::resolvedYAxisTitle() const {
    const std::string given = trim(yAxisTitle.value_or(""));
    return given.empty() ? yAxisField : given;
}

}  // namespace fernhollow
