#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/visualization/visualization_editor_state.h"
#include "ui/visualization/visualization_settings_widgets.h"

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fernhollow::ui {

class ChartTypeTiles;
class DatabaseWorker;
class VisualizationSplitPane;

// The callbacks of an editor's host. In embedded (inline) mode a saved record goes to
// `onSavedInline` and closing to `onClose`; in dialog mode the dialog closes with its result.
struct VisualizationEditorHooks {
    std::function<void()> onDelete;
    std::function<void()> onUpdateFieldFlow;
    // Reloads the project's lists after the store changed; calls `done` when finished.
    std::function<void(std::function<void()> done)> onMetadataChanged;
    std::function<void(const VisualizationRecord&)> onSavedInline;
    std::function<void()> onClose;
};

// The visualization editor: header, optional "Data is outdated" banner, the name and source
// fields, the chart type tiles, the settings pane and the live preview side by side, and the
// footer buttons. Its state is a VisualizationEditorState; every database step runs on the
// worker and is dropped when the editor is gone.
class CreateVisualizationDialog : public QWidget {
    Q_OBJECT
public:
    CreateVisualizationDialog(VisualizationEditorParams params, VisualizationEditorHooks hooks, DatabaseWorker& worker,
                              QWidget* parent = nullptr);
    ~CreateVisualizationDialog() override;

    VisualizationEditorState& state() { return state_; }
    bool hasUnsavedChanges() const { return state_.hasUnsavedChanges(); }
    // Validates, asks about a duplicate name, then stores (inline) or hands back (dialog) the record;
    // `done` gets whether it was saved.
    void saveVisualization(std::function<void(bool saved)> done = {});
    void saveAsPng();
    void dismissWithoutResult();
    // The page hands back the record it received, so that the next save updates it.
    void setExistingRecord(const VisualizationRecord& record);
    // A source table chosen in the selector.
    void selectSourceTable(const std::string& table);
    // True once the first loads (tables, fields) are done and no preview is pending.
    bool isSettled() const;
    // Shows or hides the "Data is outdated" banner (known once the source table was looked up).
    void setDataOutdated(bool outdated);

    static constexpr int kPreviewDelayMs = 350;

signals:
    // Dialog mode: the editor closed, with the saved record or without one.
    void dismissed(std::optional<fernhollow::VisualizationRecord> record);

protected:
    void showEvent(QShowEvent* event) override;
    void giveSourceFocus();

private:
    enum class DuplicateAnswer { replace, differentTitle, cancel };

    void build();
    QWidget* buildHeader();
    QWidget* buildTopFields();
    QWidget* buildSettingsFrame();
    QWidget* buildPreviewFrame();
    QWidget* buildFooter();

    void loadAvailableTables();
    void loadFields(std::function<void()> done = {});
    void loadSettingsPaneFraction();
    void persistSettingsPaneFraction();
    void schedulePreview();
    void runPreview();
    void updateConfig(const VisualizationConfig& config, bool refreshPreview, bool syncTitle);
    void chooseChartType(VisualizationChartType type);
    void askDuplicateName(const std::string& name, std::function<void(std::optional<DuplicateAnswer>)> answer);
    void askContinueWithMissingFields(const std::string& table, const std::vector<std::string>& warnings,
                                      std::function<void(bool)> answer);
    void storeAndFinish(const VisualizationRecord& record, bool replace, std::function<void(bool)> done);
    void finishSave(const VisualizationRecord& record, bool stored, std::function<void(bool)> done);
    void dismissWithResult(const VisualizationRecord& record);
    void showLineStyleHelp();
    void message(const QString& text, int kind);

    // Redraws what follows the state: the source notices, tiles, preview and footer; the settings
    // pane only with `settings`.
    void refresh(bool settings = false);
    void refreshSource();
    void refreshSettings();
    void refreshPreview();
    void refreshFooter();

    VisualizationEditorState state_;
    VisualizationEditorHooks hooks_;
    DatabaseWorker& worker_;
    VisualizationSettingsHost host_;
    QTimer previewTimer_;
    bool tablesLoaded_ = false;
    bool focusedOnce_ = false;
    bool focusPending_ = false;  // asked for at the first show, given once the selector is enabled

    QLabel* banner_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QComboBox* sourceSelector_ = nullptr;
    QLabel* sourceHelp_ = nullptr;
    QLabel* sourceError_ = nullptr;
    QLabel* fieldWarnings_ = nullptr;
    ChartTypeTiles* tiles_ = nullptr;
    VisualizationSplitPane* split_ = nullptr;
    QFrame* settingsFrame_ = nullptr;
    QVBoxLayout* settingsLayout_ = nullptr;
    QWidget* settingsContent_ = nullptr;
    QFrame* previewFrame_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    QWidget* previewBody_ = nullptr;
    QLabel* previewNote_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* updateFieldFlowButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* pngButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

// The arguments of the flow task's editor dialog.
struct VisualizationDialogArgs {
    bool dataOutdated = false;
    std::string dbPath;
    std::optional<VisualizationRecord> existingRecord;
    std::optional<std::string> initialName;
    FieldList expectedFields;
    std::function<void()> onDelete;
    std::function<void()> onUpdateFieldFlow;
    bool showUpdateFieldFlow = false;
    std::string initialSourceTable;    // the table label, "(upstream table)" when there is none
    std::string initialSourceTableId;  // the upstream table's name, possibly empty
};

// The editor in flow-task mode as a modal dialog over `context`: the source is fixed, a
// Visualization Name is required, and a save hands the record to `done` without storing it
// (none when the dialog closed without a save). `create...` builds it without showing it;
// `show...` also opens it.
QDialog* createVisualizationTaskDialog(QWidget* context, DatabaseWorker& worker, VisualizationDialogArgs args,
                                       std::function<void(std::optional<VisualizationRecord>)> done);
QDialog* showCreateVisualizationDialog(QWidget* context, DatabaseWorker& worker, VisualizationDialogArgs args,
                                       std::function<void(std::optional<VisualizationRecord>)> done);

}  // namespace fernhollow::ui
