/*
 * Holds the state of the visualization editor apart from widgets and database work: the texts as
 * typed, the configuration built from them, the fields of the source table and the preview data.
 * Loading goes in two steps. beginFieldLoad is followed by fieldsLoaded, fieldsTableMissing or
 * fieldsFailed, and beginPreview gives a number that the matching result method must be handed
 * back. For a save, saveRefusal checks the state and recordToSave builds the record, while a
 * fingerprint of the state tells whether there are unsaved changes.
 */
#include "ui/visualization/visualization_editor_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/models/app_settings.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_field_types.h"

namespace fernhollow::ui {

namespace {

using config_text::trim;
using Json = nlohmann::ordered_json;

// Has to equal viz_queries::kPreviewPointLimit, because pointsTruncated_ is found by comparing the
// number of points with it. Were this one larger, a cut-off result would not be flagged.
constexpr size_t kScatterPreviewLimit = 5000;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Blank text becomes none, so an optional setting counts as absent instead of being an empty
// string.
std::optional<std::string> trimmedOrNone(const std::string& text) {
    std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    return t;
}

// Field names are compared exactly, unlike table names, which ignore case. The pointer leads into
// `fields` and is valid only while that list lives unchanged.
const AclField* findField(const FieldList& fields, const std::string& name) {
    for (const AclField& field : fields)
        if (field.name == name) return &field;
    return nullptr;
}

bool isSet(const std::string& field) { return !trim(field).empty(); }

// One configured field against the table: missing or (when it must be) not numeric.
void checkField(std::vector<std::string>& out, const FieldList& fields, const std::string& name, const std::string& missing,
                const std::string& notNumeric) {
    if (!isSet(name)) return;
    const AclField* found = findField(fields, name);
    // An empty notNumeric text switches the type check off, for fields that may hold any type. A
    // missing field gives one warning only, as there is no type to look at.
    if (!found) {
        out.push_back(missing);
    } else if (!notNumeric.empty() && !VisualizationFieldTypes::isNumeric(found->type)) {
        out.push_back(notNumeric);
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// A limit field's text as a number: the whole trimmed text must read as one.
std::optional<double> readLimit(const std::string& text) {
    // Needed because strtod on an empty text stops at its start, which is also its end, so the
    // check below would accept it as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12abc" ends early and is refused. The
    // finite check refuses "inf", "nan" and overflowing input such as "1e999".
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

VisualizationEditorState::VisualizationEditorState(VisualizationEditorParams params)
    : params_(std::move(params)),
      config_(params_.initialSourceTable),
      sourceTable_(params_.initialSourceTable),
      sourceTableId_(params_.initialSourceTableId),
      settingsPaneFraction_(AppSettings::clampVisualizationEditorSettingsFraction(0.45)) {
    if (!params_.existingRecord) {
        name_ = trim(params_.initialName.value_or(""));
    } else {
        const VisualizationRecord& record = *params_.existingRecord;
        // The table comes from the parameters, not from the stored record, so the configuration
        // agrees with sourceTable_ from the start.
        config_ = record.toConfig().copyWith({.sourceTable = sourceTable_});
        chartType_ = config_.chartType;
        title_ = record.title;
        subtitle_ = config_.subtitle.value_or("");
        xAxisTitle_ = config_.xAxisTitle.value_or("");
        yAxisTitle_ = config_.yAxisTitle.value_or("");
        // This order is the index order of limits_ and must stay the same as in setAxisLimitText,
        // where AxisLimit is the index.
        const std::optional<double> limits[4] = {config_.xAxisMin, config_.xAxisMax, config_.yAxisMin, config_.yAxisMax};
        for (int i = 0; i < 4; ++i) limits_[i] = limits[i] ? limitText(*limits[i]) : std::string();
        name_ = record.name;
        // Counts the stored title as the user's own, so later field changes do not replace it in
        // updateConfig.
        titleEdited_ = true;
    }
    needsSourceTable_ = params_.promptForSourceTable && trim(sourceTable_).empty() && !params_.lockSourceTable;
    // Stays last, since the fingerprint covers the fields filled above. A new visualization is not
    // marked clean here.
    if (params_.existingRecord) markEditorClean();
}

// ---- configuration ----

void VisualizationEditorState::updateConfig(const VisualizationConfig& config, bool syncTitle) {
    config_ = config;
    // The title follows the settings only until the user edits it, and only once the required
    // fields are chosen.
    if (!syncTitle || titleEdited_ || !config.hasRequiredFields()) return;
    // Removes the earlier title first, so that resolvedTitle cannot simply hand it back and the
    // new one reflects the current settings.
    config_.title.reset();
    title_ = config_.resolvedTitle();
    config_.title = title_;
}

// Returns false when the type is already selected and nothing was touched. Otherwise the preview
// of the old type is dropped, and only the type is passed as a change to the configuration.
bool VisualizationEditorState::selectChartType(VisualizationChartType type) {
    if (type == chartType_) return false;
    chartType_ = type;
    previewRows_.clear();
    scatterPoints_.clear();
    trendStats_.reset();
    previewMessage_.reset();
    previewError_.reset();
    // A run of the old type that is still out must not fill the new type's preview.
    ++previewGeneration_;
    isPreviewLoading_ = false;
    updateConfig(config_.copyWith({.chartType = type}), !titleEdited_);
    return true;
}

void VisualizationEditorState::setTitleText(const std::string& text) {
    // Holds even for an emptied title: the text stays blank in the editor, and titleToSave finds a
    // replacement when saving.
    titleEdited_ = true;
    title_ = text;
    config_.title = trimmedOrNone(text);
}

void VisualizationEditorState::setSubtitleText(const std::string& text) {
    subtitle_ = text;
    config_.subtitle = trimmedOrNone(text);
}

void VisualizationEditorState::setAxisTitleText(bool xAxis, const std::string& text) {
    (xAxis ? xAxisTitle_ : yAxisTitle_) = text;
    (xAxis ? config_.xAxisTitle : config_.yAxisTitle) = trimmedOrNone(text);
}

// Keeps the text as typed but changes the limit only when the text is blank or a complete number.
// Typing "1e3" sets 1, keeps 1 at "1e", which does not read as a number, then sets 1000. Without
// this, a half-typed number would drop the limit.
void VisualizationEditorState::setAxisLimitText(AxisLimit which, const std::string& text) {
    limits_[static_cast<int>(which)] = text;
    const std::string trimmed = trim(text);
    std::optional<double>* limits[4] = {&config_.xAxisMin, &config_.xAxisMax, &config_.yAxisMin, &config_.yAxisMax};
    std::optional<double>& limit = *limits[static_cast<int>(which)];
    if (trimmed.empty()) {
        limit.reset();
    } else if (auto value = readLimit(trimmed)) {
        limit = value;
    }
}

const std::string& VisualizationEditorState::axisLimitText(AxisLimit which) const {
    return limits_[static_cast<int>(which)];
}

// ---- source table and fields ----

void VisualizationEditorState::changeSourceTable(const std::string& table) {
    sourceTable_ = table;
    // The table name serves as the id too, because the old id belongs to the table just left. The
    // fields and preview still describe that old table until they are loaded again.
    sourceTableId_ = table;
    config_.sourceTable = table;
    needsSourceTable_ = false;
}

void VisualizationEditorState::setAvailableTables(std::vector<std::string> tables) {
    availableTables_ = std::move(tables);
}

// Adds the current table when the list lacks it, so that the selection can still be shown after
// the table has gone from the sidebar. The list is sorted again only in that case; otherwise it
// keeps the order it was given in.
std::vector<std::string> VisualizationEditorState::sourceChoices() const {
    std::vector<std::string> choices = availableTables_;
    const std::string current = trim(sourceTable_);
    if (!current.empty() &&
        std::none_of(choices.begin(), choices.end(), [&](const std::string& c) { return equalIgnoringCase(c, sourceTable_); })) {
        choices.push_back(sourceTable_);
        std::sort(choices.begin(), choices.end(), &SidebarTableLoader::compareNormalizedNames);
    }
    return choices;
}

// Gives -1 when no table is set or none matches. Case and outer spaces are ignored, so " Orders"
// finds "orders".
int VisualizationEditorState::selectedSourceIndex(const std::vector<std::string>& choices) const {
    const std::string current = trim(sourceTable_);
    if (current.empty()) return -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (equalIgnoringCase(trim(choices[i]), current)) return static_cast<int>(i);
    return -1;
}

FieldList VisualizationEditorState::numericFields() const {
    FieldList numeric;
    for (const AclField& field : fields_)
        if (VisualizationFieldTypes::isNumeric(field.type)) numeric.push_back(field);
    return numeric;
}

// The fallback when the table's own fields cannot be had. Without expected fields the list becomes
// empty, which beginFieldLoad checks right after.
void VisualizationEditorState::useExpectedFields() {
    fields_ = params_.expectedFields.value_or(FieldList{});
    usingExpectedFields_ = true;
}

// Returns true only when the caller should now read the fields from the database; the loading flag
// then stays set until one of the result methods clears it. On false the state is already settled,
// with a message for the user and the flag cleared.
bool VisualizationEditorState::beginFieldLoad() {
    isLoadingFields_ = true;
    fieldsError_.reset();
    sourceError_.reset();
    fieldWarnings_.reset();
    usingExpectedFields_ = false;
    if (trim(sourceTable_).empty()) {
        fields_.clear();
        usingExpectedFields_ = true;
        clearPreviewData();
        previewMessage_ = "Select a source table to configure this visualization.";
        isLoadingFields_ = false;
        return false;
    }
    if (trim(params_.dbPath).empty()) {
        useExpectedFields();
        if (fields_.empty()) sourceError_ = "Connect an upstream table so field metadata is available.";
        previewMessage_ = "No data is available yet. Configure the chart using expected fields.";
        isLoadingFields_ = false;
        return false;
    }
    return true;
}

// Returns false in both cases, as there is no table to preview. Expected fields are put in place
// either way, but only a flow task that has some gets a plain message; otherwise the missing table
// is reported as an error.
bool VisualizationEditorState::fieldsTableMissing() {
    const bool expectedGiven = params_.expectedFields && !params_.expectedFields->empty();
    useExpectedFields();
    if (params_.flowTaskMode && expectedGiven) {
        previewMessage_ = "No data has been generated yet. Configure the chart using expected fields.";
    } else {
        sourceError_ = "The source table \"" + sourceTable_ + "\" is no longer available. " +
                       (params_.lockSourceTable ? "Run the upstream task to generate data." : "Select a different table above.");
    }
    isLoadingFields_ = false;
    return false;
}

bool VisualizationEditorState::fieldsLoaded(FieldList fields) {
    fields_ = std::move(fields);
    usingExpectedFields_ = false;
    // Warnings only inform the user. A configured field that is missing or not numeric does not
    // stop the preview; only absent required settings do, in afterFieldsSettled.
    const auto warnings = fieldCompatibilityWarnings(fields_);
    if (!warnings.empty()) fieldWarnings_ = joinLines(warnings);
    isLoadingFields_ = false;
    return afterFieldsSettled();
}

// True tells the caller to go on with the preview query. Otherwise the rows and points are
// dropped, since the configuration cannot produce a chart.
bool VisualizationEditorState::afterFieldsSettled() {
    if (config_.hasRequiredFields()) return true;
    previewRows_.clear();
    scatterPoints_.clear();
    previewMessage_.reset();
    return false;
}

// In a flow task with expected fields the failure is softened to a message and the user can go on
// configuring. Elsewhere the error text is shown and fields_ is left as it was.
bool VisualizationEditorState::fieldsFailed(const std::string& error) {
    if (params_.flowTaskMode && params_.expectedFields && !params_.expectedFields->empty()) {
        useExpectedFields();
        previewMessage_ = "Could not load table data. Configure using expected fields.";
    } else {
        fieldsError_ = "Could not load fields: " + error;
    }
    isLoadingFields_ = false;
    return false;
}

// Checks only the settings that the current chart type uses, so a choice left over from another
// type gives no warning. A bar chart with a stale X-axis field, for example, is judged by its
// category and value fields alone.
std::vector<std::string> VisualizationEditorState::fieldCompatibilityWarnings(const FieldList& fields) const {
    std::vector<std::string> out;
    const VisualizationConfig& c = config_;
    if (chartType_ == VisualizationChartType::scatter) {
        checkField(out, fields, c.xAxisField, "The X-axis field " + c.xAxisField + " is not available in the selected table.",
                   "The X-axis field " + c.xAxisField + " is not numeric in the selected table.");
        checkField(out, fields, c.yAxisField, "The Y-axis field " + c.yAxisField + " is not available in the selected table.",
                   "The Y-axis field " + c.yAxisField + " is not numeric in the selected table.");
        checkField(out, fields, c.groupField, "The Group / Colour By field " + c.groupField + " is not available.", "");
        checkField(out, fields, c.pointLabelField, "The Point Label field " + c.pointLabelField + " is not available.", "");
        // The size field matters only while points are sized by it.
        if (c.pointStyle == ScatterPointStyle::sizeByField) {
            checkField(out, fields, c.bubbleSizeField, "The Bubble Size field " + c.bubbleSizeField + " is not available.",
                       "The Bubble Size field " + c.bubbleSizeField + " is not numeric.");
        }
        for (const std::string& tip : c.tooltipFields)
            checkField(out, fields, tip, "Tooltip field " + tip + " is not available.", "");
        return out;
    }
    checkField(out, fields, c.categoryField, "The category field " + c.categoryField + " is not available in the selected table.", "");
    checkField(out, fields, c.valueField, "The value field " + c.valueField + " is not available in the selected table.",
               "The value field " + c.valueField + " is not numeric in the selected table.");
    if (chartType_ == VisualizationChartType::line || chartType_ == VisualizationChartType::area) {
        checkField(out, fields, c.groupField, "The Series field " + c.groupField + " is not available in the selected table.", "");
        checkField(out, fields, c.secondaryValueField,
                   "The Compare field " + c.secondaryValueField + " is not available in the selected table.",
                   "The Compare field " + c.secondaryValueField + " is not numeric in the selected table.");
    }
    return out;
}

// Splits by chart type as the warnings do, except that a bubble size field counts here whatever
// the point style is.
bool VisualizationEditorState::hasConfiguredFieldMappings() const {
    const VisualizationConfig& c = config_;
    if (chartType_ == VisualizationChartType::scatter) {
        return isSet(c.xAxisField) || isSet(c.yAxisField) || isSet(c.groupField) || isSet(c.pointLabelField) ||
               isSet(c.bubbleSizeField) || !c.tooltipFields.empty();
    }
    if (isSet(c.categoryField) || isSet(c.valueField)) return true;
    const bool series = chartType_ == VisualizationChartType::line || chartType_ == VisualizationChartType::area;
    return series && (isSet(c.groupField) || isSet(c.secondaryValueField));
}

// ---- preview ----

void VisualizationEditorState::clearPreviewData() {
    previewRows_.clear();
    scatterPoints_.clear();
    trendStats_.reset();
}

std::optional<std::string> missingFieldsPreviewPrompt(const VisualizationConfig& config) {
    if (config.hasRequiredFields()) return std::nullopt;
    if (config.chartType == VisualizationChartType::scatter) {
        return config.pointStyle == ScatterPointStyle::sizeByField
                   ? "Select X-axis, Y-axis, and a Bubble Size field to preview the chart."
                   : "Select X-axis and Y-axis fields to preview the chart.";
    }
    return "Select a category and value field to preview the chart.";
}

std::optional<std::string> VisualizationEditorState::missingFieldsPrompt() const { return missingFieldsPreviewPrompt(config_); }

void VisualizationEditorState::showMissingFieldsPrompt() {
    clearPreviewData();
    pointsTruncated_ = false;
    isPreviewLoading_ = false;
    previewError_.reset();
    previewMessage_ = missingFieldsPrompt();
}

// Each run gets a new number, and results with another number are ignored. If run 5 starts while
// run 4 is still out, the late rows of run 4 fail the comparison and cannot replace those of run
// 5. The old rows and points stay until a result arrives.
int VisualizationEditorState::beginPreview() {
    ++previewGeneration_;
    isPreviewLoading_ = true;
    previewError_.reset();
    previewMessage_.reset();
    return previewGeneration_;
}

// False means the result was outdated and nothing changed. An accepted result also clears the
// points and statistics, so data of the other chart kind does not linger.
bool VisualizationEditorState::previewRowsLoaded(int generation, std::vector<ChartResultRow> rows) {
    if (generation != previewGeneration_) return false;
    previewRows_ = std::move(rows);
    scatterPoints_.clear();
    trendStats_.reset();
    pointsTruncated_ = false;
    isPreviewLoading_ = false;
    if (previewRows_.empty()) previewMessage_ = "No data is available for the selected fields.";
    return true;
}

bool VisualizationEditorState::scatterPointsLoaded(int generation, std::vector<ScatterPoint> points) {
    if (generation != previewGeneration_) return false;
    scatterPoints_ = std::move(points);
    // The statistics describe the fetched points, which the query limits, and not necessarily the
    // whole table.
    trendStats_ = ScatterTrendStats::fromPoints(scatterPoints_);
    previewRows_.clear();
    // The query never returns more than the limit, so reaching it is the only sign of a cut: 4999
    // points count as complete, 5000 as truncated, even if the table holds exactly that many.
    pointsTruncated_ = scatterPoints_.size() >= kScatterPreviewLimit;
    isPreviewLoading_ = false;
    if (scatterPoints_.empty()) previewMessage_ = "No valid points to display. Null or non-numeric X/Y values are excluded.";
    if (trendStats_) {
        config_.correlationCoefficient = trendStats_->r;
        config_.rSquared = trendStats_->rSquared;
    }
    return true;
}

bool VisualizationEditorState::previewFailed(int generation, const std::string& error) {
    if (generation != previewGeneration_) return false;
    isPreviewLoading_ = false;
    // Old data goes too, so that an error is not paired with a chart from an earlier run.
    clearPreviewData();
    previewError_ = error;
    return true;
}

// ---- change tracking ----

std::string VisualizationEditorState::editorFingerprint() const {
    // Two states are equal when their JSON texts are equal. Titles and the name are taken from the
    // edited texts and trimmed, so a trailing space is not a change, and a blank subtitle or axis
    // title becomes null.
    Json config = config_.toJson();
    config["title"] = trim(title_);
    auto textOrNull = [](const std::string& text) -> Json {
        const std::string t = trim(text);
        return t.empty() ? Json(nullptr) : Json(t);
    };
    config["subtitle"] = textOrNull(subtitle_);
    config["xAxisTitle"] = textOrNull(xAxisTitle_);
    config["yAxisTitle"] = textOrNull(yAxisTitle_);
    // These two are written by a finished scatter preview, not by the user. Left in, merely
    // loading the preview would make the editor look changed.
    config.erase("correlationCoefficient");
    config.erase("rSquared");
    Json print = Json::object();
    print["sourceTable"] = sourceTable_;
    print["sourceTableId"] = sourceTableId_;
    print["chartType"] = std::string(enumId(chartType_));
    print["vizName"] = trim(name_);
    print["config"] = std::move(config);
    return print.dump();
}

bool VisualizationEditorState::hasUnsavedChanges() const {
    // Without a saved fingerprint the state counts as unsaved.
    return !savedFingerprint_ || *savedFingerprint_ != editorFingerprint();
}

// ---- saving ----

std::optional<std::string> VisualizationEditorState::saveRefusal() {
    // The checks run in the order name, table, fields, and the first failure gives the text; none
    // means the record can be saved. A missing table also raises needsSourceTable_, which is why
    // this method is not const.
    if (params_.flowTaskMode && trim(name_).empty()) return "Enter a Visualization Name before saving.";
    if (trim(sourceTable_).empty()) {
        needsSourceTable_ = true;
        return "Select a source table before saving.";
    }
    if (config_.hasRequiredFields()) return std::nullopt;
    if (config_.chartType == VisualizationChartType::scatter) {
        return config_.pointStyle == ScatterPointStyle::sizeByField
                   ? "Select X-axis, Y-axis, and a Bubble Size field before saving."
                   : "Select both an X-axis and a Y-axis field before saving.";
    }
    return "Select both a category and a value field before saving.";
}

// Takes the first text that is not blank: the typed title, then the visualization name in a flow
// task, then the title resolved from the configuration. A flow task named "Sales" with an empty
// title is saved with the title "Sales".
std::string VisualizationEditorState::titleToSave() const {
    const std::string title = trim(title_);
    if (!title.empty()) return title;
    const std::string name = trim(name_);
    if (params_.flowTaskMode && !name.empty()) return name;
    return trim(config_.resolvedTitle());
}

std::string VisualizationEditorState::nameToSave() const {
    // Only flow tasks have a name of their own; elsewhere the title serves as the name and name_
    // is not used.
    return params_.flowTaskMode ? trim(name_) : titleToSave();
}

VisualizationRecord VisualizationEditorState::recordToSave(std::chrono::system_clock::time_point now) const {
    const std::string title = titleToSave();
    VisualizationConfigChanges changes{.chartType = chartType_, .sourceTable = sourceTable_, .title = title};
    // Leaving the subtitle out of the changes would keep the configured one, so a blank text needs
    // the explicit clear flag.
    if (auto subtitle = trimmedOrNone(subtitle_)) changes.subtitle = subtitle;
    else changes.clearSubtitle = true;
    // Statistics are saved only with a scatter chart that has them. Clearing them otherwise keeps
    // figures from an earlier preview or chart type out of the record.
    if (chartType_ == VisualizationChartType::scatter && trendStats_) {
        changes.correlationCoefficient = trendStats_->r;
        changes.rSquared = trendStats_->rSquared;
    } else {
        changes.clearCorrelation = true;
        changes.clearRSquared = true;
    }
    const VisualizationConfig config = config_.copyWith(changes);

    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const DbTimestamp instant{micros};
    // The id of a new record is the save time in whole milliseconds: 5000250 microseconds give
    // "5000".
    const std::string newId = std::to_string(micros / 1000);
    const VisualizationRecord* existing = params_.existingRecord ? &*params_.existingRecord : nullptr;
    // An existing record keeps its id, creation source and creation date, with the current time
    // standing in for a missing date. A new one gets this save's time for both.
    VisualizationRecord record =
        existing ? VisualizationRecord::fromConfig(config, existing->visualizationId, sourceTableId_, sourceTable_,
                                                   existing->creationSource, existing->createdDate.value_or(instant), instant)
                 : VisualizationRecord::fromConfig(config, newId, sourceTableId_, sourceTable_,
                                                   VisualizationCreationSource::manualSource(), instant, instant);
    record.name = nameToSave();
    return record;
}

// Needs a finished preview without an error and with data of the kind the current type draws, so
// an empty chart cannot be exported.
bool VisualizationEditorState::canExportPng() const {
    if (isBusy() || isPreviewLoading_ || previewError_) return false;
    return chartType_ == VisualizationChartType::scatter ? !scatterPoints_.empty() : !previewRows_.empty();
}

VisualizationConfig VisualizationEditorState::configForPng() const {
    VisualizationConfig config = config_;
    // Uses the title exactly as typed, so a blank one is passed as empty text where config_ holds
    // none. The change is made on a copy and leaves the editor's state alone.
    config.title = title_;
    if (chartType_ == VisualizationChartType::scatter) config.subtitle = trimmedOrNone(subtitle_);
    return config;
}

void VisualizationEditorState::setSettingsPaneFraction(double fraction) {
    settingsPaneFraction_ = AppSettings::clampVisualizationEditorSettingsFraction(fraction);
}

// Writes the shortest text that reads back as the same number, for which 64 characters are ample.
// Whole numbers get ".0", so 5 becomes "5.0", while 0.25 and "1e+30" stay as they are. The "n" in
// the search set keeps the suffix off "inf" and "nan".
std::string VisualizationEditorState::limitText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace fernhollow::ui
