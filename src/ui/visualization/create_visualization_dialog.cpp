/*
 * Runs the visualization editor: what is being edited lives in state_, and the widgets are redrawn
 * from it. A control changes state_, then refresh() or one of its parts carries the result back to
 * the screen; database answers take the same path. Previews wait for a pause in the changes and
 * carry a generation number by which state_ accepts or refuses their results. Saving runs from the
 * name check through storing to finishSave(), which reports to a hook when embedded and through
 * `dismissed` otherwise. A modal dialog around the editor serves flow tasks and treats being
 * closed as a cancel.
 */
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/shell/qt_text.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/models/app_settings.h"
#include "core/utils/config_text.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/workspace_view_close_button.h"
#include "ui/visualization/category_chart_settings_panel.h"
#include "ui/visualization/chart_type_tiles.h"
#include "ui/visualization/scatter_chart_settings_panel.h"
#include "ui/visualization/visualization_chart_view.h"
#include "ui/visualization/visualization_editor_queries.h"
#include "ui/visualization/visualization_png_export.h"
#include "ui/visualization/visualization_split_pane.h"

namespace fernhollow::ui {

namespace {

using config_text::trim;


QColor role(ColorRole r) { return Theme::instance().color(r); }

QString colorCss(const QColor& color) { return QStringLiteral("color: %1;").arg(Theme::css(color)); }

QLabel* centredText(const QString& text, const QColor& color, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(colorCss(color));
    return label;
}

QWidget* centredSpinner(const QString& objectName) {
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(new BusySpinner(36), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

QFrame* paneFrame(const QString& objectName) {
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    // The rule names the frame's object name because a plain QFrame rule would also give borders
    // to the labels inside, QLabel being a QFrame.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                             .arg(objectName, Theme::css(role(ColorRole::outlineVariant)), Theme::css(role(ColorRole::surface))));
    return frame;
}

QPushButton* filledButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                              .arg(Theme::css(role(ColorRole::primary)), Theme::css(role(ColorRole::onPrimary))));
    return button;
}

QPushButton* textButton(const QString& text, const QString& icon, const QColor& color, const QString& objectName) {
    auto* button = new QPushButton(IconFont::icon(icon, color, 18), text);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { %1 }").arg(colorCss(color)));
    return button;
}

}  // namespace

CreateVisualizationDialog::CreateVisualizationDialog(VisualizationEditorParams params, VisualizationEditorHooks hooks,
                                                     DatabaseWorker& worker, QWidget* parent)
    : QWidget(parent), state_(std::move(params)), hooks_(std::move(hooks)), worker_(worker) {
    setObjectName(QStringLiteral("createVisualizationEditor"));
    // host_ is how the settings panels reach the editor. It must be filled before build(), whose
    // closing refresh already hands it to a panel builder.
    host_.state = &state_;
    host_.update = [this](const VisualizationConfig& config, bool refreshPreview, bool syncTitle) {
        updateConfig(config, refreshPreview, syncTitle);
    };
    host_.redraw = [this] { refresh(); };
    host_.schedulePreview = [this] { schedulePreview(); };
    host_.showLineStyleHelp = [this] { showLineStyleHelp(); };
    // Each start() of a running timer begins the wait afresh, so a burst of changes leads to one
    // preview, run after kPreviewDelayMs without another change.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, &CreateVisualizationDialog::runPreview);
    // Has to come before the three loads: they redraw the source area, the footer and the split at
    // once, even when there is nothing to query.
    build();
    loadAvailableTables();
    loadFields();
    loadSettingsPaneFraction();
}

CreateVisualizationDialog::~CreateVisualizationDialog() { previewTimer_.stop(); }

// ---- building ----

void CreateVisualizationDialog::build() {
    const auto& p = state_.params();
    if (p.embedded) {
        setProperty("panel", QStringLiteral("surface"));
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(12);
    root->addWidget(buildHeader());
    banner_ = new QLabel(QStringLiteral("Data is outdated"));
    banner_->setObjectName(QStringLiteral("dataOutdatedBanner"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setStyleSheet(QStringLiteral("QLabel { color: #856404; background: #FFF3CD; font-weight: bold; padding: 8px; "
                                          "border-radius: 6px; }"));
    banner_->setVisible(p.dataOutdated);
    root->addWidget(banner_);
    root->addWidget(buildTopFields());
    tiles_ = new ChartTypeTiles(state_.chartType());
    connect(tiles_, &ChartTypeTiles::chosen, this, &CreateVisualizationDialog::chooseChartType);
    auto* tileScroll = new QScrollArea;
    tileScroll->setObjectName(QStringLiteral("chartTypeScroll"));
    tileScroll->setWidget(tiles_);
    tileScroll->setWidgetResizable(true);
    tileScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileScroll->setFrameShape(QFrame::NoFrame);
    // Vertical scrolling is off, so the extra 14 px leave room for the horizontal scroll bar;
    // without them it would take its height from the tiles.
    tileScroll->setFixedHeight(tiles_->sizeHint().height() + 14);
    root->addWidget(tileScroll);
    // The two builders may run in either order, as C++ does not fix the order of arguments. That
    // works because they set separate members and neither reads what the other makes.
    split_ = new VisualizationSplitPane(buildSettingsFrame(), buildPreviewFrame(), state_.settingsPaneFraction());
    split_->setObjectName(QStringLiteral("visualizationSplit"));
    // Dragging just updates state_; the settings are written once the drag ends, not on each
    // movement.
    connect(split_, &VisualizationSplitPane::dragged, this, [this](double fraction) { state_.setSettingsPaneFraction(fraction); });
    connect(split_, &VisualizationSplitPane::dragEnded, this, &CreateVisualizationDialog::persistSettingsPaneFraction);
    root->addWidget(split_, 1);
    root->addWidget(buildFooter());
    // The builders leave the settings pane empty and the save button without a text. This first
    // refresh fills them, so it must follow once the widgets exist.
    refresh(true);
}

QWidget* CreateVisualizationDialog::buildHeader() {
    const auto& p = state_.params();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const bool editing = state_.isEditing();
    const QString title = p.flowTaskMode ? (editing ? QStringLiteral("Edit Visualization Task") : QStringLiteral("Visualization Task"))
                                         : (editing ? QStringLiteral("Edit Visualization") : QStringLiteral("Create Visualization"));
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("visualizationEditorTitle"));
    QFont font = Theme::font(TextStyle::titleLarge);
    font.setBold(true);
    heading->setFont(font);
    texts->addWidget(heading);
    auto* description = new QLabel(QStringLiteral("Choose a visualization type and configure the fields."));
    description->setProperty("textRole", QStringLiteral("secondary"));
    texts->addWidget(description);
    row->addLayout(texts, 1);
    // Takes the same way out as the Cancel button, so both give the caller the same answer.
    auto* close = new WorkspaceViewCloseButton([this] { dismissWithoutResult(); }, header);
    close->setObjectName(QStringLiteral("visualizationEditorClose"));
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* CreateVisualizationDialog::buildTopFields() {
    const auto& p = state_.params();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (p.flowTaskMode) {
        nameField_ = new QLineEdit(q(state_.nameText()));
        nameField_->setObjectName(QStringLiteral("visualizationNameField"));
        // textEdited reports typing but not setText() from code, so filling the field does not
        // count as an edit. The footer is redrawn because the name can change the unsaved mark.
        connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            state_.setNameText(text.toStdString());
            refreshFooter();
        });
        column->addWidget(viz_widgets::labeledField(QStringLiteral("Visualization Name *"),
                                                    QStringLiteral("Required. This name is stored with the flow task."), nameField_));
    }
    // A locked source gets no selector and no help line. Methods that use sourceSelector_
    // therefore have to test it first.
    if (p.lockSourceTable) {
        // The label is rich text, so the table name is escaped; a name containing < or & would
        // otherwise be read as markup.
        auto* source = new QLabel(QStringLiteral("Source: <b>%1</b>").arg(q(state_.sourceTable()).toHtmlEscaped()));
        source->setObjectName(QStringLiteral("sourceTableText"));
        source->setTextFormat(Qt::RichText);
        column->addWidget(source);
    } else {
        auto* label = new QLabel(QStringLiteral("Source table *"));
        column->addWidget(label);
        sourceSelector_ = new QComboBox;
        sourceSelector_->setObjectName(QStringLiteral("sourceTableSelector"));
        sourceSelector_->setPlaceholderText(QStringLiteral("Select a source table"));
        sourceSelector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Keeps a long table name from widening the selector and, with it, the whole editor.
        sourceSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        label->setBuddy(sourceSelector_);
        // activated comes from the user's choice alone. Refilling the list or setting its index in
        // refreshSource() therefore cannot start a table change.
        connect(sourceSelector_, &QComboBox::activated, this,
                [this](int index) { selectSourceTable(sourceSelector_->itemText(index).toStdString()); });
        column->addWidget(sourceSelector_);
        sourceHelp_ = viz_widgets::note(QString());
        sourceHelp_->setObjectName(QStringLiteral("sourceTableHelp"));
        column->addWidget(sourceHelp_);
    }
    sourceError_ = new QLabel;
    sourceError_->setObjectName(QStringLiteral("sourceError"));
    sourceError_->setWordWrap(true);
    sourceError_->setStyleSheet(colorCss(role(ColorRole::error)));
    column->addWidget(sourceError_);
    fieldWarnings_ = new QLabel;
    fieldWarnings_->setObjectName(QStringLiteral("fieldWarnings"));
    fieldWarnings_->setWordWrap(true);
    fieldWarnings_->setStyleSheet(colorCss(role(ColorRole::warning)));
    column->addWidget(fieldWarnings_);
    return box;
}

QWidget* CreateVisualizationDialog::buildSettingsFrame() {
    settingsFrame_ = paneFrame(QStringLiteral("settingsPane"));
    settingsLayout_ = new QVBoxLayout(settingsFrame_);
    // The 1 px margin keeps the content off the frame's 1 px border.
    settingsLayout_->setContentsMargins(1, 1, 1, 1);
    return settingsFrame_;
}

QWidget* CreateVisualizationDialog::buildPreviewFrame() {
    previewFrame_ = paneFrame(QStringLiteral("previewPane"));
    previewLayout_ = new QVBoxLayout(previewFrame_);
    previewLayout_->setContentsMargins(16, 12, 16, 12);
    previewLayout_->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Preview"));
    QFont font = Theme::font(TextStyle::titleMedium);
    font.setBold(true);
    heading->setFont(font);
    previewLayout_->addWidget(heading);
    // An empty placeholder, there so that refreshPreview() has a widget to replace the first time.
    previewBody_ = new QWidget;
    previewLayout_->addWidget(previewBody_, 1);
    previewNote_ = viz_widgets::note(QString());
    previewNote_->setObjectName(QStringLiteral("previewNote"));
    previewLayout_->addWidget(previewNote_);
    return previewFrame_;
}

QWidget* CreateVisualizationDialog::buildFooter() {
    const auto& p = state_.params();
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The button exists only if the host can delete; refreshFooter() skips the ones that were not
    // made.
    if (hooks_.onDelete) {
        deleteButton_ = textButton(QStringLiteral("Delete"), QStringLiteral("delete"), role(ColorRole::error),
                                   QStringLiteral("visualizationDelete"));
        connect(deleteButton_, &QPushButton::clicked, this, [this] { hooks_.onDelete(); });
        row->addWidget(deleteButton_);
    }
    // Both the flag and the hook are needed: a flag without a hook would give a button that has
    // nothing to call.
    if (p.showUpdateFieldFlow && hooks_.onUpdateFieldFlow) {
        updateFieldFlowButton_ = textButton(QStringLiteral("Update Field Flow"), QStringLiteral("update"), QColor(0xFFEF6C00),
                                            QStringLiteral("visualizationUpdateFieldFlow"));
        connect(updateFieldFlowButton_, &QPushButton::clicked, this, [this] { hooks_.onUpdateFieldFlow(); });
        row->addWidget(updateFieldFlowButton_);
    }
    row->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("visualizationCancel"));
    cancelButton_->setCursor(Qt::PointingHandCursor);
    cancelButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; }")
                                     .arg(Theme::css(role(ColorRole::primary)), Theme::css(role(ColorRole::outline))));
    connect(cancelButton_, &QPushButton::clicked, this, &CreateVisualizationDialog::dismissWithoutResult);
    row->addWidget(cancelButton_);
    pngButton_ = filledButton(QStringLiteral("Save as PNG"), QStringLiteral("visualizationSavePng"));
    pngButton_->setIcon(IconFont::icon(QStringLiteral("image"), role(ColorRole::onPrimary), 18));
    connect(pngButton_, &QPushButton::clicked, this, &CreateVisualizationDialog::saveAsPng);
    row->addWidget(pngButton_);
    saveButton_ = filledButton(QString(), QStringLiteral("visualizationSave"));
    // The lambda drops the bool that clicked() carries, which would not fit the callback that
    // saveVisualization() takes.
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveVisualization(); });
    row->addWidget(saveButton_);
    return footer;
}

// ---- redrawing ----

void CreateVisualizationDialog::refresh(bool settings) {
    // Copies state_ to the widgets. The settings panel is rebuilt just on request, since that
    // destroys its controls together with their focus and cursor; a finished preview calls this
    // without the flag and leaves the panel standing.
    refreshSource();
    tiles_->setSelected(state_.chartType());
    if (settings) refreshSettings();
    // Passed to the panel separately, because the trend statistics can change with a preview that
    // does not rebuild the panel.
    if (state_.chartType() == VisualizationChartType::scatter) showTrendStatsLine(settingsContent_, state_.trendStats());
    refreshPreview();
    refreshFooter();
}

void CreateVisualizationDialog::refreshSource() {
    if (sourceSelector_) {
        // Silences the index changes that clearing and refilling the list would otherwise report.
        const QSignalBlocker block(sourceSelector_);
        const auto choices = state_.sourceChoices();
        sourceSelector_->clear();
        for (const auto& choice : choices) sourceSelector_->addItem(q(choice));
        // The index counts within `choices`, so it must be taken from the same list that filled
        // the selector. Doing this on each refresh also puts the selector back on the table in
        // state_ after a change that was refused.
        sourceSelector_->setCurrentIndex(state_.selectedSourceIndex(choices));
        sourceSelector_->setEnabled(!state_.isChangingSourceTable() && !choices.empty());
        const QColor warning = role(ColorRole::warning);
        if (state_.needsSourceTable()) {
            QColor fill = warning;
            fill.setAlphaF(0.12);
            sourceSelector_->setStyleSheet(QStringLiteral("QComboBox, QComboBox:focus { background: %1; border: 2px solid %2; padding: 5px 7px; }")
                                               .arg(Theme::css(fill), Theme::css(warning)));
            sourceHelp_->setText(QStringLiteral("Select a source table to begin."));
            sourceHelp_->setStyleSheet(colorCss(warning) + QStringLiteral(" font-weight: 600;"));
        } else {
            // Clears the warning look set by the other branch, which would otherwise stay after a
            // table is chosen.
            sourceSelector_->setStyleSheet(QString());
            sourceHelp_->setText(QStringLiteral("Choose the input table for this visualization. You can change it at any time."));
            sourceHelp_->setStyleSheet(colorCss(role(ColorRole::onSurfaceVariant)));
        }
    }
    sourceError_->setText(q(state_.sourceError().value_or("")));
    sourceError_->setVisible(state_.sourceError().has_value());
    fieldWarnings_->setText(q(state_.fieldWarnings().value_or("")));
    fieldWarnings_->setVisible(state_.fieldWarnings().has_value());
    // The selector may just have been enabled, so a focus request that is still pending gets
    // another try once control returns to the event loop.
    if (focusPending_) QTimer::singleShot(0, this, [this] { giveSourceFocus(); });
}

void CreateVisualizationDialog::refreshSettings() {
    // A rebuilt scroll area starts at the top, so the old position is carried over. It stays -1
    // when the pane held a spinner or an error text, and then nothing is restored.
    int scroll = -1;
    if (auto* area = qobject_cast<QScrollArea*>(settingsContent_)) scroll = area->verticalScrollBar()->value();
    if (settingsContent_) {
        // The control that asked for this rebuild may still be on the stack.
        settingsContent_->hide();
        settingsContent_->deleteLater();
    }
    if (state_.isLoadingFields()) {
        settingsContent_ = centredSpinner(QStringLiteral("fieldsLoading"));
    } else if (state_.fieldsError()) {
        settingsContent_ = centredText(q(*state_.fieldsError()), role(ColorRole::onSurface), QStringLiteral("fieldsError"));
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("settingsScroll"));
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(state_.chartType() == VisualizationChartType::scatter ? buildScatterSettings(host_)
                                                                             : buildCategorySettings(host_));
        if (scroll > 0) {
            // Set from the event loop, because before the layout the scroll bar has no range and
            // would clamp the value. With `area` as the context the call is dropped if another
            // rebuild deletes the area first.
            QTimer::singleShot(0, area, [area, scroll] { area->verticalScrollBar()->setValue(scroll); });
        }
        settingsContent_ = area;
    }
    settingsLayout_->addWidget(settingsContent_);
    settingsContent_->show();
}

void CreateVisualizationDialog::refreshPreview() {
    const bool scatter = state_.chartType() == VisualizationChartType::scatter;
    QWidget* body = nullptr;
    const QColor secondary = role(ColorRole::onSurfaceVariant);
    // A chart type counts as empty by its own data: points for scatter, rows for the others.
    const bool empty = scatter ? state_.scatterPoints().empty() : state_.previewRows().empty();
    // The order of the cases is their priority. Loading hides a previous error, an error hides the
    // chart, and a message appears only while there is nothing to draw, so data still held wins
    // over it.
    if (state_.isPreviewLoading()) {
        body = centredSpinner(QStringLiteral("previewLoading"));
    } else if (state_.previewError()) {
        body = centredText(q(*state_.previewError()), role(ColorRole::error), QStringLiteral("previewError"));
    } else if (state_.previewMessage() && empty) {
        body = centredText(q(*state_.previewMessage()), secondary, QStringLiteral("previewMessage"));
    } else if (!empty) {
        ChartViewData data{state_.config(), state_.previewRows(), state_.scatterPoints(), state_.trendStats(),
                           state_.pointsTruncated()};
        body = createChartView(data);
    } else {
        // The type's own prompt even when the configuration has its fields (a type just chosen).
        VisualizationConfig unset = state_.config();
        // Clearing the fields on a copy makes the prompt function find something missing; the
        // user's configuration keeps its fields.
        unset.categoryField.clear();
        unset.xAxisField.clear();
        const QString prompt = q(missingFieldsPreviewPrompt(unset).value_or(""));
        body = centredText(prompt, secondary, QStringLiteral("previewMessage"));
    }
    previewLayout_->replaceWidget(previewBody_, body);
    previewBody_->hide();
    previewBody_->deleteLater();
    previewBody_ = body;
    previewBody_->show();
    // Before a table is chosen there is no table to name.
    previewNote_->setVisible(!state_.sourceTable().empty());
    previewNote_->setText(QStringLiteral("Preview uses the current contents of ") + q(state_.sourceTable()) +
                          QStringLiteral(". The source table is not modified."));
}

void CreateVisualizationDialog::refreshFooter() {
    // While the editor is busy the ways of saving, deleting or cancelling are disabled together,
    // so a second action cannot begin from the footer in the middle of a save.
    const bool busy = state_.isBusy();
    for (QPushButton* button : {deleteButton_, updateFieldFlowButton_, cancelButton_})
        if (button) button->setEnabled(!busy);
    pngButton_->setEnabled(state_.canExportPng());
    pngButton_->setText(state_.isSavingPng() ? QStringLiteral("Saving PNG\u2026") : QStringLiteral("Save as PNG"));
    // Saving stays possible without unsaved changes; the colour of the icon is what tells the two
    // states apart.
    saveButton_->setEnabled(!busy);
    saveButton_->setText(state_.isSaving() ? QStringLiteral("Saving\u2026")
                                           : (state_.isEditing() ? QStringLiteral("Save Changes")
                                                                 : QStringLiteral("Save Visualization")));
    const QColor mark = state_.hasUnsavedChanges() ? role(ColorRole::warning) : role(ColorRole::success);
    saveButton_->setIcon(IconFont::icon(QStringLiteral("save"), mark, 18));
    saveButton_->setProperty("unsaved", state_.hasUnsavedChanges());
}

// ---- loading ----

void CreateVisualizationDialog::loadAvailableTables() {
    // The path is trimmed before the test, so one made of blanks counts as having no project, as
    // it does in runPreview().
    const std::string path = trim(state_.params().dbPath);
    // Serves both an empty path and a failed query. It offers the current table alone, or nothing
    // if there is none, so an existing visualization still shows its source.
    auto fallback = [this] {
        const std::string source = trim(state_.sourceTable());
        state_.setAvailableTables(source.empty() ? std::vector<std::string>{} : std::vector<std::string>{state_.sourceTable()});
        // Set on failure too; otherwise isSettled() would stay false for good after an error.
        tablesLoaded_ = true;
        refreshSource();
    };
    if (path.empty()) return fallback();
    // The query works on a copy of the path and touches no member of the editor; the result enters
    // state_ in the callback that follows. Keep that split when adding a query.
    worker_.postRead<std::vector<std::string>>(
        [path](DuckDbManager& db) { return viz_queries::sidebarTables(db, path); }, this,
        [this](std::vector<std::string> tables) {
            state_.setAvailableTables(std::move(tables));
            tablesLoaded_ = true;
            refreshSource();
        },
        [fallback](const DatabaseError&) { fallback(); });
}

void CreateVisualizationDialog::loadFields(std::function<void()> done) {
    // state_ can decline the load. `done` is called even then, and after success and failure
    // alike, because selectSourceTable() passes the step that unlocks its selector.
    if (!state_.beginFieldLoad()) {
        refresh(true);
        if (done) done();
        return;
    }
    // Shows the spinner now that state_ counts as loading; the refresh in the answer replaces it.
    refresh(true);
    const std::string path = trim(state_.params().dbPath);
    const std::string table = state_.sourceTable();
    worker_.postRead<std::optional<FieldList>>(
        [path, table](DuckDbManager& db) { return viz_queries::fieldsIfTableExists(db, path, table); }, this,
        [this, done](std::optional<FieldList> fields) {
            // No list means that the table does not exist, which is different from a query error.
            // In both cases state_ decides whether a preview should follow.
            const bool preview = fields ? state_.fieldsLoaded(std::move(*fields)) : state_.fieldsTableMissing();
            refresh(true);
            if (preview) schedulePreview();
            if (done) done();
        },
        [this, done](const DatabaseError& error) {
            state_.fieldsFailed(error.message);
            refresh(true);
            if (done) done();
        });
}

void CreateVisualizationDialog::loadSettingsPaneFraction() {
    state_.setSettingsPaneFraction(AppSettings::load().visualizationEditorSettingsFraction);
    // The split gets the value state_ holds after the assignment, not the raw setting.
    split_->setFraction(state_.settingsPaneFraction());
}

void CreateVisualizationDialog::persistSettingsPaneFraction() {
    // The settings are loaded anew and one value is changed, so that other settings saved since
    // the editor opened are not overwritten with old ones.
    AppSettings settings = AppSettings::load();
    settings.visualizationEditorSettingsFraction =
        AppSettings::clampVisualizationEditorSettingsFraction(state_.settingsPaneFraction());
    settings.save();
}

bool CreateVisualizationDialog::isSettled() const {
    // The timer is part of the test because between schedulePreview() and runPreview() nothing is
    // loading yet, although a query is still to come.
    return tablesLoaded_ && !state_.isLoadingFields() && !previewTimer_.isActive() && !state_.isPreviewLoading() &&
           !state_.isChangingSourceTable();
}

void CreateVisualizationDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The selector asks for the focus on one showing at most, so bringing the editor back later
    // does not pull the focus away from another control.
    if (focusedOnce_ || !state_.needsSourceTable() || !sourceSelector_) return;
    focusedOnce_ = true;
    focusPending_ = true;
    QTimer::singleShot(0, this, [this] { giveSourceFocus(); });
}

// The selector is disabled until the project's tables are listed: it takes the focus once it can.
void CreateVisualizationDialog::giveSourceFocus() {
    // While the selector is disabled the request stays pending, and refreshSource() tries again on
    // its next run.
    if (!focusPending_ || !sourceSelector_ || !sourceSelector_->isEnabled()) return;
    focusPending_ = false;
    sourceSelector_->setFocus(Qt::OtherFocusReason);
}

// ---- preview ----

void CreateVisualizationDialog::schedulePreview() { previewTimer_.start(); }

void CreateVisualizationDialog::runPreview() {
    // With a required field missing no query is sent; the prompt takes its place. The refresh
    // leaves the settings panel alone, so the user can go on working in it.
    if (state_.missingFieldsPrompt()) {
        state_.showMissingFieldsPrompt();
        refresh();
        return;
    }
    // Without a project there is nothing to query; the notice of the field load stays.
    const std::string path = trim(state_.params().dbPath);
    if (path.empty()) return;
    // Changes may start another preview while this one runs. The number goes back to state_ with
    // the answer, and the screen is redrawn only if state_ accepts it.
    const int generation = state_.beginPreview();
    refresh();
    // The query runs on the configuration as it is now, whatever is edited meanwhile. `scatter`
    // comes from the same copy, so the answer is read as the kind of data that was asked for.
    const VisualizationConfig config = state_.config();
    const bool scatter = config.chartType == VisualizationChartType::scatter;
    worker_.postRead<viz_queries::PreviewData>(
        [path, config](DuckDbManager& db) { return viz_queries::runChartQuery(db, path, config); }, this,
        [this, generation, scatter](viz_queries::PreviewData data) {
            // A scatter query is answered in `points`, the other types in `rows`; just the
            // matching half is handed on.
            const bool applied = scatter ? state_.scatterPointsLoaded(generation, std::move(data.points))
                                         : state_.previewRowsLoaded(generation, std::move(data.rows));
            if (applied) refresh();
        },
        [this, generation](const DatabaseError& error) {
            if (state_.previewFailed(generation, error.message)) refresh();
        });
}

// ---- settings ----

void CreateVisualizationDialog::updateConfig(const VisualizationConfig& config, bool refreshPreview, bool syncTitle) {
    // The full refresh rebuilds the panel and redraws the chart from the data at hand, which is
    // enough for a change that needs no query.
    state_.updateConfig(config, syncTitle);
    refresh(true);
    // Here the name means the bool parameter, which hides the method refreshPreview().
    if (refreshPreview) schedulePreview();
}

void CreateVisualizationDialog::chooseChartType(VisualizationChartType type) {
    // When state_ reports no change, neither the panel is rebuilt nor a query sent. Otherwise the
    // panel has to be rebuilt, since scatter and the other types have different settings.
    if (!state_.selectChartType(type)) return;
    refresh(true);
    schedulePreview();
}

void CreateVisualizationDialog::showLineStyleHelp() {
    auto* dialog = new ChoiceDialog(
        QStringLiteral("Line Style"),
        QStringLiteral("Straight: Draws a direct line between each data point.\n\n"
                       "Smooth: Draws a curved line between data points for a softer appearance.\n\n"
                       "Stepped: Keeps each value constant until the next data point is reached, then changes vertically. "
                       "This is ideal for account balances, inventory levels, headcount, and other point-in-time values "
                       "where the value remains unchanged until an event occurs."),
        {{QStringLiteral("OK"), 1, true, QStringLiteral("lineStyleHelpOk")}}, 1, window());
    dialog->setObjectName(QStringLiteral("lineStyleHelpDialog"));
    // open() returns at once and nobody keeps the pointer, so the dialog deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// ---- source table ----

void CreateVisualizationDialog::selectSourceTable(const std::string& table) {
    // Choosing the current table again does nothing, and a second choice is ignored while the
    // first is still being settled.
    if (table.empty() || table == state_.sourceTable() || state_.isChangingSourceTable()) return;
    state_.setChangingSourceTable(true);
    refreshSource();
    QPointer<CreateVisualizationDialog> self(this);
    // Each way out of the change has to reach this step: a missing table, a refusal, a query
    // error, or the end of loadFields(). Otherwise the selector would stay disabled. The check of
    // `self` covers an editor that was closed in the meantime.
    auto end = [self] {
        if (!self) return;
        self->state_.setChangingSourceTable(false);
        self->refreshSource();
    };
    const std::string path = trim(state_.params().dbPath);
    worker_.postRead<std::optional<FieldList>>(
        [path, table](DuckDbManager& db) { return viz_queries::fieldsIfTableExists(db, path, table); }, this,
        [this, table, end](std::optional<FieldList> fields) {
            // The table can have vanished since the list was read. state_ still holds the old one,
            // to which end() returns the selector.
            if (!fields) {
                message(QStringLiteral("Table \"%1\" is not available.").arg(q(table)), 0);
                return end();
            }
            const auto warnings =
                state_.hasConfiguredFieldMappings() ? state_.fieldCompatibilityWarnings(*fields) : std::vector<std::string>{};
            auto proceed = [this, table, end] {
                // state_ takes the new table here, not before the user has agreed, so a refusal
                // has nothing to undo. The fields read above served the comparison; loadFields()
                // reads them again for the editor.
                state_.changeSourceTable(table);
                loadFields(end);
            };
            if (warnings.empty()) return proceed();
            askContinueWithMissingFields(table, warnings, [proceed, end](bool yes) {
                if (yes) proceed();
                else end();
            });
        },
        [this, end](const DatabaseError& error) {
            message(QStringLiteral("Could not change source table: ") + q(error.message), 0);
            end();
        });
}

void CreateVisualizationDialog::askContinueWithMissingFields(const std::string& table, const std::vector<std::string>& warnings,
                                                             std::function<void(bool)> answer) {
    // Lists the warnings one to a line and asks without blocking: the method returns at once, and
    // `answer` is called when the dialog finishes.
    QString text = QStringLiteral("The table \"%1\" is missing some fields this visualization expects:\n").arg(q(table));
    for (const auto& warning : warnings) text += QStringLiteral("\u2022 ") + q(warning) + QStringLiteral("\n");
    text += QStringLiteral("If you continue, the visualization may be damaged until you remap those fields.");
    auto* dialog = new ChoiceDialog(QStringLiteral("Table fields do not match"), text,
                                    {{QStringLiteral("Cancel"), 0, false, QStringLiteral("fieldsMismatchCancel")},
                                     {QStringLiteral("Continue anyway"), 1, true, QStringLiteral("fieldsMismatchContinue")}},
                                    0, window());
    dialog->setObjectName(QStringLiteral("fieldsMismatchDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only code 1 of "Continue anyway" is a yes. Closing the dialog by another way counts as a
    // refusal.
    connect(dialog, &QDialog::finished, this, [answer](int result) { answer(result == 1); });
    dialog->open();
}

// ---- saving ----

void CreateVisualizationDialog::message(const QString& text, int kind) {
    // `kind` is the index here: 0 error, 1 success, 2 warning. It is not checked, so callers must
    // stay within 0 to 2.
    static constexpr MessageBar::Kind kinds[] = {MessageBar::Kind::error, MessageBar::Kind::success, MessageBar::Kind::warning};
    MessageBar::show(window(), text, kinds[kind]);
}

void CreateVisualizationDialog::saveVisualization(std::function<void(bool)> done) {
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing
    // and the steps below need no test.
    if (!done) done = [](bool) {};
    if (state_.isBusy()) return done(false);
    // A refusal is a text for the user and comes as a warning. If the source table is what is
    // missing, the selector also takes the focus.
    if (auto refusal = state_.saveRefusal()) {
        message(q(*refusal), 2);
        refreshSource();
        if (state_.needsSourceTable() && sourceSelector_) sourceSelector_->setFocus(Qt::OtherFocusReason);
        return done(false);
    }
    // Raised before the first step that waits for the database. The ways out below have to lower
    // it again, or the footer would go on showing a save in progress.
    state_.setSaving(true);
    refreshFooter();
    VisualizationRecord record;
    try {
        // Building the record can throw. Nothing has been stored by then, so the flag is lowered
        // and the editor stays as it was.
        record = state_.recordToSave(std::chrono::system_clock::now());
    } catch (const std::exception& e) {
        message(QStringLiteral("Could not save visualization: ") + q(e.what()), 0);
        state_.setSaving(false);
        refreshFooter();
        return done(false);
    }
    // Without a repository the caller gets the record and nothing is written here. `stored` is
    // false, so no message claims that it was saved.
    if (!state_.params().persistToRepository) return finishSave(record, false, done);
    const std::string path = trim(state_.params().dbPath);
    const std::string name = record.name;
    // Leaves the edited visualization out of the name check; otherwise saving it under its
    // unchanged name would report itself as a duplicate.
    const std::optional<std::string> excluding =
        state_.isEditing() ? std::optional<std::string>(state_.params().existingRecord->visualizationId) : std::nullopt;
    auto fail = [this, done](const DatabaseError& error) {
        message(QStringLiteral("Could not save visualization: ") + q(error.message), 0);
        state_.setSaving(false);
        refreshFooter();
        done(false);
    };
    worker_.post<bool>(
        [path, name, excluding](DuckDbManager& db) { return viz_queries::nameExists(db, path, name, excluding); }, this,
        [this, record, name, done](bool exists) {
            if (!exists) return storeAndFinish(record, false, done);
            askDuplicateName(name, [this, record, done](std::optional<DuplicateAnswer> answer) {
                // Cancel, a different title and a dialog closed without an answer all end here
                // unsaved: an empty optional is not equal to `replace`. The editor stays open, so
                // the title can be changed.
                if (answer == DuplicateAnswer::replace) return storeAndFinish(record, true, done);
                state_.setSaving(false);
                refreshFooter();
                done(false);
            });
        },
        fail);
}

void CreateVisualizationDialog::askDuplicateName(const std::string& name,
                                                 std::function<void(std::optional<DuplicateAnswer>)> answer) {
    auto* dialog = new ChoiceDialog(
        QStringLiteral("Visualization name already exists"),
        QStringLiteral("A visualization named \"%1\" already exists.\n\nReplace it, change the chart title, or cancel.").arg(q(name)),
        {{QStringLiteral("Cancel"), 0, false, QStringLiteral("duplicateCancel")},
         {QStringLiteral("Use a different title"), 1, false, QStringLiteral("duplicateDifferentTitle")},
         {QStringLiteral("Replace"), 2, true, QStringLiteral("duplicateReplace")}},
        -1, window());
    dialog->setObjectName(QStringLiteral("duplicateNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [answer](int result) {
        // The order must match the button codes above: 0 cancel, 1 different title, 2 replace. A
        // code outside that range, such as -1, becomes an empty answer and not a read past the
        // array.
        static constexpr DuplicateAnswer answers[] = {DuplicateAnswer::cancel, DuplicateAnswer::differentTitle,
                                                      DuplicateAnswer::replace};
        answer(result >= 0 && result <= 2 ? std::optional<DuplicateAnswer>(answers[result]) : std::nullopt);
    });
    dialog->open();
}

void CreateVisualizationDialog::storeAndFinish(const VisualizationRecord& record, bool replace, std::function<void(bool)> done) {
    const std::string path = trim(state_.params().dbPath);
    // Read now and passed by value, because the query runs later and must not look at state_.
    const bool update = state_.isEditing();
    QPointer<CreateVisualizationDialog> self(this);
    worker_.post(
        [path, record, replace, update](DuckDbManager& db) { viz_queries::storeRecord(db, path, record, replace, update); },
        this,
        [this, self, record, done] {
            // With a hook, the editor finishes only after the host has dealt with the changed
            // metadata. The host chooses when to call back, so `self` is tested there before the
            // editor is used.
            if (!hooks_.onMetadataChanged) return finishSave(record, true, done);
            hooks_.onMetadataChanged([self, record, done] {
                if (!self) return done(false);
                self->finishSave(record, true, done);
            });
        },
        [this, done](const DatabaseError& error) {
            message(QStringLiteral("Could not save visualization: ") + q(error.message), 0);
            state_.setSaving(false);
            refreshFooter();
            done(false);
        });
}

void CreateVisualizationDialog::finishSave(const VisualizationRecord& record, bool stored, std::function<void(bool)> done) {
    if (stored) {
        message(state_.isEditing() ? QStringLiteral("Visualization saved")
                                   : QStringLiteral("Saved visualization \"%1\"").arg(q(record.name)),
                1);
    }
    // Comes before the dismissal, so a host that asks about unsaved changes while closing finds
    // none.
    state_.markEditorClean();
    // The receiver of the dismissal may delete this editor. The pointer turns null in that case,
    // and the members are left alone afterwards.
    QPointer<CreateVisualizationDialog> self(this);
    dismissWithResult(record);
    // An editor that is still there, as an embedded one can be, becomes usable again.
    if (self) {
        state_.setSaving(false);
        refreshFooter();
    }
    // `done` is a parameter held by value, so it can be called even when the editor itself is
    // gone.
    done(true);
}

void CreateVisualizationDialog::saveAsPng() {
    // Repeats the condition of the button, for calls that do not come from a click on it.
    if (!state_.canExportPng()) return;
    state_.setSavingPng(true);
    refreshFooter();
    QPointer<CreateVisualizationDialog> self(this);
    // Takes the rows, points and statistics already shown, so this request sends no preview query
    // of its own.
    VisualizationPngExportRequest request{state_.configForPng(), state_.params().dbPath, state_.params().existingRecord,
                                          state_.previewRows(),  state_.scatterPoints(), state_.trendStats(),
                                          state_.sourceTable(),  state_.sourceTableId(), state_.nameToSave()};
    exportVisualizationPng(this, worker_, request, [self](const std::optional<std::string>& error) {
        if (!self) return;
        // No error means no message from here; the button is released in both cases.
        if (error) self->message(QStringLiteral("Could not save PNG: ") + q(*error), 0);
        self->state_.setSavingPng(false);
        self->refreshFooter();
    });
}

void CreateVisualizationDialog::setExistingRecord(const VisualizationRecord& record) {
    state_.setExistingRecord(record);
    // With a record set, the save button may have to read "Save Changes", and the unsaved mark may
    // differ.
    refreshFooter();
}

// Changes the banner alone; params() keeps the value the editor was opened with.
void CreateVisualizationDialog::setDataOutdated(bool outdated) { banner_->setVisible(outdated); }

void CreateVisualizationDialog::dismissWithResult(const VisualizationRecord& record) {
    // An embedded editor reports through its hook and emits no `dismissed`. It does not close
    // itself; that is left to the host.
    if (state_.params().embedded) {
        if (hooks_.onSavedInline) hooks_.onSavedInline(record);
        return;
    }
    emit dismissed(record);
}

void CreateVisualizationDialog::dismissWithoutResult() {
    // Leaves at once, without asking about unsaved changes; a question of that kind is up to the
    // receiver. Outside embedding, the empty record is what marks a cancel.
    if (state_.params().embedded) {
        if (hooks_.onClose) hooks_.onClose();
        return;
    }
    emit dismissed(std::nullopt);
}

// ---- the flow task's dialog ----

QDialog* showCreateVisualizationDialog(QWidget* context, DatabaseWorker& worker, VisualizationDialogArgs args,
                                       std::function<void(std::optional<VisualizationRecord>)> done) {
    QDialog* dialog = createVisualizationTaskDialog(context, worker, std::move(args), std::move(done));
    // Returns at once, and the result arrives through `done`. The dialog deletes itself when
    // closed, so the returned pointer must not be used after that.
    dialog->open();
    return dialog;
}

QDialog* createVisualizationTaskDialog(QWidget* context, DatabaseWorker& worker, VisualizationDialogArgs args,
                                       std::function<void(std::optional<VisualizationRecord>)> done) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("createVisualizationDialog"));
    dialog->setWindowTitle(QStringLiteral("Visualization Task"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    VisualizationEditorParams params;
    params.initialSourceTable = args.initialSourceTable;
    params.initialSourceTableId = args.initialSourceTableId;
    params.dbPath = args.dbPath;
    params.existingRecord = args.existingRecord;
    params.expectedFields = args.expectedFields;
    params.dataOutdated = args.dataOutdated;
    params.lockSourceTable = true;
    params.flowTaskMode = true;
    params.initialName = args.initialName;
    params.showUpdateFieldFlow = args.showUpdateFieldFlow;
    // The hooks are given by position, so this list depends on the order of the fields in
    // VisualizationEditorHooks.
    auto* editor = new CreateVisualizationDialog(params, {args.onDelete, args.onUpdateFieldFlow, {}, {}, {}}, worker, dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    dialog->setMinimumSize(640, 480);
    if (QWidget* window = context ? context->window() : nullptr) {
        // At least 48 px of the window stay free in each direction, unless the minimum size wins.
        // A window of 1000 x 700 leaves 952 x 652 and gives 920 x 630; one of 600 x 400 leaves 552
        // x 352, which is raised to 640 x 480.
        const QSize room = window->size() - QSize(48, 48);
        const int width = std::min(room.width(), std::max(900, static_cast<int>(window->width() * 0.92)));
        const int height = std::min(room.height(), std::max(560, static_cast<int>(window->height() * 0.9)));
        dialog->resize(std::max(width, 640), std::max(height, 480));
    } else {
        dialog->resize(1100, 760);
    }
    // Shared by the two handlers below, which outlive this function. The first sets it before
    // closing the dialog, because closing emits `finished` immediately and the second handler
    // would otherwise report a cancel as well.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(editor, &CreateVisualizationDialog::dismissed, dialog,
                     [dialog, done, answered](std::optional<VisualizationRecord> record) {
                         *answered = true;
                         dialog->done(record ? QDialog::Accepted : QDialog::Rejected);
                         if (done) done(record);
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
        // Goes on only when the dialog was closed without the editor's `dismissed`, for example by
        // its window frame; the caller then gets an empty record.
        if (*answered) return;
        *answered = true;
        if (done) done(std::nullopt);
    });
    return dialog;
}

}  // namespace fernhollow::ui
