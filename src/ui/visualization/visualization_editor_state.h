#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"
#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_trend_stats.h"

namespace fernhollow::ui {

// The fixed parameters of one visualization editor: the two modes (a flow task's modal dialog,
// the page's inline editor) differ only here.
struct VisualizationEditorParams {
    std::string initialSourceTable;
    std::string initialSourceTableId;
    std::string dbPath;
    std::optional<VisualizationRecord> existingRecord;
    std::optional<FieldList> expectedFields;
    bool dataOutdated = false;
    bool lockSourceTable = false;
    bool persistToRepository = false;
    bool flowTaskMode = false;
    std::optional<std::string> initialName;
    bool showUpdateFieldFlow = false;
    bool embedded = false;
    bool promptForSourceTable = false;
};

// "Select ... to preview the chart." for a configuration without its required fields; none when
// it has them.
std::optional<std::string> missingFieldsPreviewPrompt(const VisualizationConfig& config);

// Which of the four axis limit fields.
enum class AxisLimit { xMin, xMax, yMin, yMax };

// What the editor shows and changes, without a widget: the configuration being edited, the source
// table and its fields, the notices of the last field load and preview, the texts of the editor's
// fields and the change tracking. The view applies every user change here and redraws from it.
class VisualizationEditorState {
public:
    explicit VisualizationEditorState(VisualizationEditorParams params);

    const VisualizationEditorParams& params() const { return params_; }
    bool isEditing() const { return params_.existingRecord.has_value(); }
    // After an inline save the page hands the stored record back: later saves update it.
    void setExistingRecord(VisualizationRecord record) { params_.existingRecord = std::move(record); }

    // ---- configuration ----
    const VisualizationConfig& config() const { return config_; }
    VisualizationChartType chartType() const { return chartType_; }
    // Applies a new configuration; with `syncTitle`, a title never typed into follows the fields.
    void updateConfig(const VisualizationConfig& config, bool syncTitle = true);
    // A tile of another type: the type changes and the preview is cleared. False for the current type.
    bool selectChartType(VisualizationChartType type);
    // The shared title fields change the configuration directly (no generated title, no query).
    void setTitleText(const std::string& text);
    void setSubtitleText(const std::string& text);
    void setAxisTitleText(bool xAxis, const std::string& text);
    // An axis limit field's text: blank clears the limit, a readable number sets it, anything else
    // leaves it as it was. The text is kept as typed.
    void setAxisLimitText(AxisLimit which, const std::string& text);
    void setNameText(const std::string& text) { name_ = text; }

    const std::string& titleText() const { return title_; }
    const std::string& subtitleText() const { return subtitle_; }
    const std::string& axisTitleText(bool xAxis) const { return xAxis ? xAxisTitle_ : yAxisTitle_; }
    const std::string& axisLimitText(AxisLimit which) const;
    const std::string& nameText() const { return name_; }
    bool titleEdited() const { return titleEdited_; }

    // ---- source table and fields ----
    const std::string& sourceTable() const { return sourceTable_; }
    const std::string& sourceTableId() const { return sourceTableId_; }
    // The source changes to `table`: id, configuration and the prompt follow (the fields reload).
    void changeSourceTable(const std::string& table);
    bool needsSourceTable() const { return needsSourceTable_; }
    void setNeedsSourceTable(bool needs) { needsSourceTable_ = needs; }

    // The tables offered: the loaded list, the current source added when missing (any case).
    void setAvailableTables(std::vector<std::string> tables);
    const std::vector<std::string>& availableTables() const { return availableTables_; }
    // The selector's choices and the index of the current source in them (-1 for none).
    std::vector<std::string> sourceChoices() const;
    int selectedSourceIndex(const std::vector<std::string>& choices) const;

    const FieldList& fields() const { return fields_; }
    FieldList numericFields() const;
    bool isLoadingFields() const { return isLoadingFields_; }
    const std::optional<std::string>& fieldsError() const { return fieldsError_; }
    const std::optional<std::string>& sourceError() const { return sourceError_; }
    const std::optional<std::string>& fieldWarnings() const { return fieldWarnings_; }
    bool usingExpectedFields() const { return usingExpectedFields_; }

    // Field loading. `beginFieldLoad` settles the cases that need no database and returns true
    // when the table must be looked up; the outcome of that look-up comes back through one of
    // the `fields...` calls. Each returns whether a preview should be scheduled.
    bool beginFieldLoad();
    bool fieldsTableMissing();
    bool fieldsLoaded(FieldList fields);
    bool fieldsFailed(const std::string& error);

    std::vector<std::string> fieldCompatibilityWarnings(const FieldList& fields) const;
    bool hasConfiguredFieldMappings() const;

    // ---- preview ----
    // The prompt when the configuration lacks its required fields; none when it has them.
    std::optional<std::string> missingFieldsPrompt() const;
    // Clears the preview and sets the prompt (the query is not run).
    void showMissingFieldsPrompt();
    // Starts a run: a new generation, loading on, notices cleared. Returns the run's generation.
    int beginPreview();
    // The outcome of a run; false (and nothing changed) when a newer run started meanwhile.
    bool previewRowsLoaded(int generation, std::vector<ChartResultRow> rows);
    bool scatterPointsLoaded(int generation, std::vector<ScatterPoint> points);
    bool previewFailed(int generation, const std::string& error);

    const std::vector<ChartResultRow>& previewRows() const { return previewRows_; }
    const std::vector<ScatterPoint>& scatterPoints() const { return scatterPoints_; }
    const std::optional<ScatterTrendStats>& trendStats() const { return trendStats_; }
    bool pointsTruncated() const { return pointsTruncated_; }
    bool isPreviewLoading() const { return isPreviewLoading_; }
    const std::optional<std::string>& previewMessage() const { return previewMessage_; }
    const std::optional<std::string>& previewError() const { return previewError_; }
    int previewGeneration() const { return previewGeneration_; }

    // ---- saving ----
    bool isSaving() const { return isSaving_; }
    bool isSavingPng() const { return isSavingPng_; }
    bool isBusy() const { return isSaving_ || isSavingPng_; }
    void setSaving(bool saving) { isSaving_ = saving; }
    void setSavingPng(bool saving) { isSavingPng_ = saving; }
    bool isChangingSourceTable() const { return isChangingSourceTable_; }
    void setChangingSourceTable(bool changing) { isChangingSourceTable_ = changing; }

    std::string editorFingerprint() const;
    void markEditorClean() { savedFingerprint_ = editorFingerprint(); }
    bool hasUnsavedChanges() const;

    // The refusal of a save (the orange message), checked in order; sets the source prompt when
    // the source is missing. None: the save may go on.
    std::optional<std::string> saveRefusal();
    // The record a save stores or hands back. `now` is the present instant (UTC); new ids are its
    // milliseconds since 1970. In inline mode the record is named after its title.
    VisualizationRecord recordToSave(std::chrono::system_clock::time_point now) const;
    // The name the store checks for duplicates (the record's name).
    std::string nameToSave() const;

    bool canExportPng() const;
    // The configuration the PNG export draws: the title field as typed; for scatter charts the
    // trimmed subtitle field as well.
    VisualizationConfig configForPng() const;

    // The pane share, clamped to 25 %..75 %.
    double settingsPaneFraction() const { return settingsPaneFraction_; }
    void setSettingsPaneFraction(double fraction);

    // "5.0" for 5: the shortest text that reads back as the number, whole numbers with ".0".
    static std::string limitText(double value);

private:
    std::string titleToSave() const;
    void clearPreviewData();
    bool afterFieldsSettled();
    void useExpectedFields();

    VisualizationEditorParams params_;
    VisualizationChartType chartType_ = VisualizationChartType::pie;
    VisualizationConfig config_;
    std::string sourceTable_;
    std::string sourceTableId_;
    double settingsPaneFraction_;
    std::vector<std::string> availableTables_;
    std::string title_, subtitle_, xAxisTitle_, yAxisTitle_, name_;
    std::string limits_[4];
    bool titleEdited_ = false;
    bool isSaving_ = false;
    bool isSavingPng_ = false;
    bool isChangingSourceTable_ = false;
    bool usingExpectedFields_ = false;
    bool needsSourceTable_ = false;
    std::optional<std::string> savedFingerprint_;
    FieldList fields_;
    bool isLoadingFields_ = true;
    std::optional<std::string> fieldsError_;
    std::optional<std::string> sourceError_;
    std::optional<std::string> fieldWarnings_;
    std::vector<ChartResultRow> previewRows_;
    std::vector<ScatterPoint> scatterPoints_;
    std::optional<ScatterTrendStats> trendStats_;
    bool pointsTruncated_ = false;
    bool isPreviewLoading_ = false;
    std::optional<std::string> previewMessage_;
    std::optional<std::string> previewError_;
    int previewGeneration_ = 0;
};

}  // namespace fernhollow::ui
