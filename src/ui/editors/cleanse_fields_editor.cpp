// The Cleanse Fields editor: every input field with its new name, type, NULL replacement and
// text cleanses, the two global NULL options and the output table.
#include <QButtonGroup>
#include "ui/shell/qt_text.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/formula/parse_date_helper.h"
#include "core/task_editors/cleanse_fields_editor_state.h"
#include "core/utils/config_text.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/switch_row.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"
#include "ui/formula/date_format_picker_panel.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

namespace {


// Accent for renamed and converted outputs, red for missing fields. The selected row's border in
// rowWidget() spells the accent out again, so the two have to be changed together.
const char* const kAccent = "#1565c0";
const char* const kError = "#c62828";

// actionType is the key passed to the state and also the check box's object name; label is what
// the user reads.
struct StringCleanse {
    const char* actionType;
    const char* label;
};
// The check boxes appear in this order. "changeCase" is also compared by name in
// buildStringSection(), where it brings up the case drop-down.
const StringCleanse kStringCleanses[] = {
    {"trim", "Leading / trailing whitespace"},
    {"normalizeWhitespace", "Tabs / line breaks / duplicate whitespace"},
    {"removeAllWhitespace", "Remove all whitespace"},
    {"removeLetters", "Remove letters"},
    {"removeNumbers", "Remove numbers"},
    {"removePunctuation", "Remove punctuation"},
    {"changeCase", "Modify case"},
};
// The first text is stored as the drop-down's item data and handed to the state, the second is
// displayed.
const std::pair<const char*, const char*> kCaseModes[] = {
    {"upper", "Uppercase"}, {"lower", "Lowercase"}, {"title", "Title Case"}};

QLabel* cleanseSectionTitle(const QString& text) {
    auto* label = boldLabel(text);
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

// The form around state_: controls write each change into it, and the refresh methods draw from it
// again. refreshStatus() updates the lines at the top, refreshQuietly() also rebuilds the field
// list, and refreshAll() rebuilds the right-hand panel too. Since a rebuilt panel destroys its
// controls, handlers in the panel use rebuildLater() when sections must appear or vanish, and
// refreshQuietly() while text is typed. Date samples are read on the database worker, and their
// result is kept in members so that it survives a rebuild.
class CleanseFieldsView : public QWidget {
public:
    CleanseFieldsView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name), ownMode_(opening.ownMode()),
          state_(opening.taskRef().inputData, opening.taskRef().name, opening.taskRef().outputTableName,
                 opening.primaryInputFields(), opening.ownMode()) {
        samplePath_ = opening.ownModeDatabasePath();
        sampleTable_ = opening.upstreamSourceTable();
        // Sampling needs a database, a path and a table. Without any one of them suggest() returns
        // at once and the date panel gets no suggest handler.
        canSample_ = opening.database() && samplePath_ && sampleTable_;
        setMinimumSize(980, 600);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Outside own mode the output section is not built and its pointers stay null, which
        // refreshStatus() tests for.
        if (ownMode_) buildOutputSection(layout);
        summary_ = new QLabel;
        summary_->setObjectName("cleanseSummary");
        summary_->setStyleSheet("color: gray;");
        layout->addWidget(summary_);
        error_ = errorLabel("cleanseError");
        layout->addWidget(error_);
        buildGlobalOptions(layout);
        auto* row = new QHBoxLayout;
        row->addLayout(buildFieldList(), 5);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::StyledPanel);
        panelHost_ = new QWidget;
        // Gives the host the layout that rebuildPanel() later adds each new panel to.
        new QVBoxLayout(panelHost_);
        scroll->setWidget(panelHost_);
        row->addWidget(scroll, 4);
        layout->addLayout(row, 1);
        // Has to come after the widgets above exist, and before suggest(), which marks the date
        // panel as busy.
        refreshAll();
        if (startsWithDateConversion()) suggest();
    }

    void save() {
        // A problem goes into the state's error and is shown above the form; the frame stays open
        // and the task is left untouched.
        if (const auto problem = state_.saveProblem()) {
            state_.error = *problem;
            refreshStatus();
            return;
        }
        // Taken once, then borrowed by the step below, which has to run before save() returns.
        const CleanseFieldsEditorState::Saved saved = state_.commitForSave();
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) {
            saver.saveWithOutputTable(task, taskName_, saved.config, saved.outputTableName);
        });
        frame_->accept();
    }

private:
    void buildOutputSection(QVBoxLayout* layout) {
        QVBoxLayout* box = framedBox(layout, QString(), "outputSection");
        autoNumber_ = new SwitchRow("Auto-number output table", state_.autoNumber, "autoNumber");
        box->addWidget(autoNumber_);
        // Wraps the label and the field so that refreshStatus() can hide both in one call while
        // auto-numbering is on.
        tableRow_ = new QWidget;
        auto* tableLayout = new QVBoxLayout(tableRow_);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        tableLayout->addWidget(new QLabel("Output table name"));
        auto* table = new QLineEdit(q(state_.outputTableName));
        table->setObjectName("outputTableName");
        table->setPlaceholderText("e.g. CleansedCustomers");
        tableLayout->addWidget(table);
        box->addWidget(tableRow_);
        connect(autoNumber_, &SwitchRow::toggled, this, [this](bool on) {
            state_.autoNumber = on;
            // Drops the message of an earlier refused save; the next save checks the state afresh.
            state_.error.clear();
            refreshStatus();
        });
        connect(table, &QLineEdit::textChanged, this, [this](const QString& text) { state_.outputTableName = text.toStdString(); });
    }

    void buildGlobalOptions(QVBoxLayout* layout) {
        QVBoxLayout* box = framedBox(layout, "Global options", "globalOptions");
        // flag refers to a member of state_, so the reference the handler keeps stays valid after
        // this helper returns, for as long as the view lives.
        auto option = [&](const char* name, const QString& title, const QString& subtitle, bool& flag) {
            auto* check = new QCheckBox(title);
            check->setObjectName(name);
            check->setChecked(flag);
            box->addWidget(check);
            auto* note = helpLine(subtitle);
            note->setContentsMargins(24, 0, 0, 0);
            box->addWidget(note);
            connect(check, &QCheckBox::toggled, this, [this, &flag](bool on) {
                flag = on;
                refreshStatus();
            });
        };
        option("removeNullRows", "Remove Null Rows", "Drop rows where all cleansed fields are NULL", state_.removeNullRows);
        option("removeNullColumns", "Remove Null Columns", "Drop cleansed columns that are entirely NULL (at run time)",
               state_.removeNullColumns);
    }

    QVBoxLayout* buildFieldList() {
        auto* column = new QVBoxLayout;
        filter_ = new QLineEdit;
        filter_->setObjectName("fieldFilter");
        filter_->setPlaceholderText("Filter fields\u2026");
        column->addWidget(filter_);
        auto* header = new QHBoxLayout;
        header->addWidget(boldLabel("Input"), 1);
        header->addWidget(boldLabel("Output"), 1);
        column->addLayout(header);
        list_ = new QListWidget;
        list_->setObjectName("fieldList");
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        // The rows draw their own light highlight: they keep their colours (a renamed output in the accent).
        list_->setStyleSheet("QListWidget::item:selected { background: transparent; }");
        column->addWidget(list_, 1);
        noFields_ = new QLabel("No input fields");
        noFields_->setObjectName("noInputFields");
        noFields_->setStyleSheet("color: gray; font-style: italic;");
        column->addWidget(noFields_);
        // Filtering redraws the list alone: the selected field and its panel stay, even when the
        // field's row is filtered out.
        connect(filter_, &QLineEdit::textChanged, this, [this] { refreshList(); });
        // The list is rebuilt after the click has returned: the clicked item goes with it.
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // The name is copied out now, because refreshAll() clears the list and deletes the
            // item before the queued call is done.
            const std::string source = item->data(Qt::UserRole).toString().toStdString();
            QMetaObject::invokeMethod(this, [this, source] {
                state_.select(source);
                // The suggestion and its message belong to the field just left, so they are
                // cleared before the new panel reads them.
                suggestedId_.reset();
                dateMessage_.clear();
                refreshAll();
                suggest();
            }, Qt::QueuedConnection);
        });
        return column;
    }

    // Builds one list row from scratch: names on top, types below, and a line of changes if there
    // are any. It reads the state and changes nothing, so a row is updated by building a new one.
    QWidget* rowWidget(const CleanseFieldConfig& entry, bool selected) const {
        auto* row = new QWidget;
        row->setObjectName("fieldRow");
        auto* box = new QVBoxLayout(row);
        box->setContentsMargins(8, 4, 8, 4);
        box->setSpacing(1);
        auto* names = new QHBoxLayout;
        auto* source = new QLabel(q(entry.sourceFieldName));
        source->setObjectName("rowSource");
        if (entry.missingSource) source->setStyleSheet(QString("color: %1;").arg(kError));
        auto* output = new QLabel(q(state_.outputNameLabel(entry)));
        output->setObjectName("rowOutput");
        if (entry.hasRename()) output->setStyleSheet(QString("color: %1; font-weight: bold;").arg(kAccent));
        names->addWidget(source, 1);
        names->addWidget(output, 1);
        box->addLayout(names);
        auto* types = new QHBoxLayout;
        auto* in = new QLabel(q(state_.inputType(entry)));
        in->setStyleSheet("color: gray; font-size: 12px;");
        auto* out = new QLabel(q(state_.outputType(entry)));
        out->setObjectName("rowOutputType");
        out->setStyleSheet(entry.convertTypeEnabled() ? QString("color: %1; font-weight: bold; font-size: 12px;").arg(kAccent)
                                                      : QString("color: gray; font-size: 12px;"));
        types->addWidget(in, 1);
        types->addWidget(out, 1);
        box->addLayout(types);
        const std::string changes = state_.changeLine(entry);
        if (!changes.empty()) {
            auto* line = new QLabel(q(changes));
            line->setObjectName("rowChanges");
            line->setStyleSheet(QString("color: %1; font-size: 12px;").arg(entry.missingSource ? kError : "#6a1b9a"));
            box->addWidget(line);
        }
        // A selected row takes the blue look even if it is also an untouched field; the grey is
        // for untouched rows that are not selected.
        if (selected || entry.isPassthrough()) {
            // Lets the plain widget paint its style sheet background. The #fieldRow selector keeps
            // the border and fill off the labels inside.
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(selected ? "#fieldRow { background: #e3f2fd; border-left: 3px solid #1565c0; }"
                                        : "#fieldRow { background: #f5f5f5; }");
        }
        return row;
    }

    // Throws all rows away and builds them again. The filter returns positions in state_.fields,
    // not row numbers: if just field 2 passes, it sits in row 0 but is still compared with the
    // selection as 2.
    void refreshList() {
        list_->clear();
        const auto shown = state_.filtered(filter_->text().toStdString());
        for (std::size_t index : shown) {
            const CleanseFieldConfig& entry = state_.fields[index];
            auto* item = new QListWidgetItem(list_);
            item->setData(Qt::UserRole, q(entry.sourceFieldName));
            QWidget* row = rowWidget(entry, state_.selectedIndex() == index);
            // The list does not size a row by its item widget, so without this hint the row could
            // cut the widget off.
            item->setSizeHint(row->sizeHint());
            list_->setItemWidget(item, row);
            if (state_.selectedIndex() == index) item->setSelected(true);
        }
        // Swaps the list for the "No input fields" label, also when the filter is what left
        // nothing to show.
        list_->setVisible(!shown.empty());
        noFields_->setVisible(shown.empty());
    }

    void refreshStatus() {
        summary_->setText(q(state_.summary()));
        error_->setText(q(state_.error));
        error_->setVisible(!state_.error.empty());
        // Null outside own mode, where tableRow_ is null as well.
        if (autoNumber_) {
            tableRow_->setVisible(!state_.autoNumber);
            autoNumber_->setSubtitle(state_.autoNumber ? autoNamedOutputNote(taskName_, opening_.request().flowId)
                                                       : "Output is saved with a custom name and persists across sessions.");
        }
    }

    // After a text edit: the list and the lines above it, never the panel being typed in.
    void refreshQuietly() {
        refreshList();
        refreshStatus();
    }

    // Replaces the panel, so the control being used loses its focus and is deleted. Handlers of
    // the panel's own controls must not call it directly.
    void refreshAll() {
        refreshQuietly();
        rebuildPanel();
    }

    // Rebuilt after the change that asked for it has returned: the control that sent it goes with
    // the old panel.
    void rebuildLater() {
        // With the view as receiver, the queued call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(this, [this] { refreshAll(); }, Qt::QueuedConnection);
    }

    // The checked state is set before the caller connects to the button, so building the panel
    // does not fire the caller's handler.
    QRadioButton* radio(QVBoxLayout* box, QButtonGroup* group, const char* name, const QString& text, bool on,
                        bool enabled) {
        auto* button = new QRadioButton(text);
        button->setObjectName(name);
        button->setChecked(on);
        button->setEnabled(enabled);
        group->addButton(button);
        box->addWidget(button);
        return button;
    }

    // Like radio(), fills in the value before the caller connects, so the initial text is not
    // taken for an edit.
    QLineEdit* textField(QVBoxLayout* box, const char* name, const QString& label, const std::string& text,
                         bool enabled) {
        box->addWidget(new QLabel(label));
        auto* field = new QLineEdit(q(text));
        field->setObjectName(name);
        field->setEnabled(enabled);
        box->addWidget(field);
        return field;
    }

    // Builds the panel for the selected field, or a hint if there is none. entry is used during
    // the build and is not captured by the handlers, which go back through state_ and so act on
    // the current selection.
    void rebuildPanel() {
        QWidget* old = panel_;
        panel_ = new QWidget;
        panel_->setObjectName("fieldPanel");
        panelHost_->layout()->addWidget(panel_);
        // deleteLater() frees the old panel once control is back in the event loop; hiding it
        // keeps both from showing until then.
        if (old) {
            old->hide();
            old->deleteLater();
        }
        // It was a child of the old panel. Clearing it makes updateDatePanel() do nothing, instead
        // of reaching a deleted widget, when the new panel has no date section.
        datePanel_ = nullptr;
        auto* box = new QVBoxLayout(panel_);
        const CleanseFieldConfig* entry = state_.current();
        if (!entry) {
            auto* none = new QLabel("Select a field");
            none->setObjectName("selectAField");
            none->setStyleSheet("color: gray;");
            box->addWidget(none);
            box->addStretch(1);
            return;
        }
        // A field missing upstream still shows its settings, but the input controls in the
        // sections below are disabled.
        const bool editable = !entry->missingSource;
        auto* title = boldLabel(q(entry->sourceFieldName));
        title->setObjectName("panelTitle");
        box->addWidget(title);
        box->addWidget(helpLine("Current type: " + q(state_.inputType(*entry))));
        if (!editable) {
            auto* missing = new QLabel("This field is missing from the upstream task.");
            missing->setStyleSheet(QString("color: %1;").arg(kError));
            box->addWidget(missing);
        }
        buildNullSection(box, *entry, editable);
        box->addWidget(cleanseSectionTitle("2. Rename field"));
        auto* name = textField(box, "outputFieldName", "Output field name", state_.outName, editable);
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            state_.setOutputName(text.toStdString());
            refreshQuietly();
        });
        buildTypeSection(box, *entry, editable);
        // Depends on the type after conversion, so a change of type can add or remove this section
        // and needs a rebuilt panel.
        if (state_.effectiveBaseType(*entry) == "VARCHAR") buildStringSection(box, *entry, editable);
        box->addStretch(1);
    }

    // Shows the leave/replace choice and, once replacing, the nested choice between the type's
    // default and a custom value. Each choice alters which controls exist, hence the rebuilds.
    void buildNullSection(QVBoxLayout* box, const CleanseFieldConfig& entry, bool editable) {
        box->addWidget(cleanseSectionTitle("1. Replace NULL values"));
        const bool replacing = entry.replaceNullEnabled();
        // Both pairs of radio buttons end up with the same parent, where Qt would treat all four
        // as one exclusive set. A group for each pair keeps them apart.
        auto* group = new QButtonGroup(panel_);
        radio(box, group, "nullLeave", "Leave NULL values unchanged", !replacing, editable);
        auto* replace = radio(box, group, "nullReplace", "Replace NULL values", replacing, editable);
        // One connection covers the pair: picking the other button unchecks this one, which fires
        // toggled with false.
        connect(replace, &QRadioButton::toggled, this, [this](bool on) {
            state_.setReplaceNull(on);
            rebuildLater();
        });
        if (!replacing) return;
        auto* nested = new QVBoxLayout;
        nested->setContentsMargins(24, 0, 0, 0);
        const bool custom = CleanseFieldsEditorState::replacementMode(entry) == "custom";
        auto* modes = new QButtonGroup(panel_);
        // The default is worked out from the output type, so the text in brackets follows a type
        // conversion when the panel is rebuilt.
        radio(nested, modes, "nullDefault",
              "Default for type (" + q(defaultNullReplacementSql(entry.formattedOutputTypeSql())) + ")", !custom,
              editable);
        auto* customButton = radio(nested, modes, "nullCustom", "Custom value", custom, editable);
        connect(customButton, &QRadioButton::toggled, this, [this](bool on) {
            state_.setCustomReplacement(on);
            rebuildLater();
        });
        if (custom) {
            auto* value = textField(nested, "replacementValue", "Replacement value", state_.replacement, editable);
            nested->addWidget(helpLine("Blank string is allowed for text fields"));
            connect(value, &QLineEdit::textChanged, this, [this](const QString& text) {
                state_.setReplacementValue(text.toStdString());
                refreshQuietly();
            });
        }
        box->addLayout(nested);
    }

    // Offers the conversion switch and, when it is on, the type list with the extra settings for
    // dates or decimals.
    void buildTypeSection(QVBoxLayout* box, const CleanseFieldConfig& entry, bool editable) {
        box->addWidget(cleanseSectionTitle("3. Change field type"));
        auto* convert = new SwitchRow("Convert type", entry.convertTypeEnabled(), "convertType");
        convert->setEnabled(editable);
        box->addWidget(convert);
        connect(convert, &SwitchRow::toggled, this, [this](bool on) {
            state_.setConvert(on);
            // Switching off discards the date suggestion, so an old message does not return when
            // the conversion is switched on again.
            if (!on) {
                suggestedId_.reset();
                dateMessage_.clear();
            }
            // The rebuild is queued while suggest() starts at once, so the date panel may not
            // exist yet. suggest() sets suggesting_, and the panel reads it as busy when it is
            // built.
            rebuildLater();
            if (on) suggest();
        });
        if (!entry.convertTypeEnabled()) return;
        const std::string base = CleanseFieldType::baseType(entry.outputFieldType);
        box->addWidget(new QLabel("Output type"));
        auto* types = new QComboBox;
        types->setObjectName("outputType");
        types->setEnabled(editable);
        const auto& offered = CleanseFieldsEditorState::outputTypes();
        for (const std::string& type : offered) types->addItem(q(type));
        // The position in the offered list becomes the index: a type found third gives 2. One that
        // is not offered shows the first entry and leaves the state as it was.
        const auto at = std::find(offered.begin(), offered.end(), base);
        types->setCurrentIndex(at == offered.end() ? 0 : int(at - offered.begin()));
        box->addWidget(types);
        // activated fires for a choice made by the user and not for setCurrentIndex(), so filling
        // the box does not change the state.
        connect(types, &QComboBox::activated, this, [this, types](int index) {
            const std::string type = types->itemText(index).toStdString();
            state_.setOutputType(type);
            suggestedId_.reset();
            dateMessage_.clear();
            rebuildLater();
            if (type == "DATE" || type == "TIMESTAMP") suggest();
        });
        if (base == "DATE" || base == "TIMESTAMP") {
            datePanel_ = new DateFormatPickerPanel(entry.dateParseSpec(), dateOptions(base == "TIMESTAMP", editable));
            datePanel_->setObjectName("dateFormatPanel");
            box->addWidget(datePanel_);
            connect(datePanel_, &DateFormatPickerPanel::specChanged, this, [this](const FlexibleDateParseSpec& spec) {
                state_.setDateSpec(spec);
                // Without a new message the previous one stays on display.
                if (auto message = parse_date_helper::messageAfterChoice(spec, suggestedId_)) dateMessage_ = q(*message);
                // Updates the panel in place. It is the sender of this signal, and rebuilding
                // would also close what the user is working in.
                updateDatePanel();
                refreshQuietly();
            });
        }
        if (base == "DECIMAL") {
            auto* numbers = new QHBoxLayout;
            auto* left = new QVBoxLayout;
            auto* right = new QVBoxLayout;
            auto* precision = textField(left, "precision", "Precision", state_.precision, editable);
            auto* scale = textField(right, "scale", "Scale", state_.scale, editable);
            numbers->addLayout(left);
            numbers->addLayout(right);
            box->addLayout(numbers);
            // Passed on as text, so the state also sees entries that are empty or half typed; the
            // same goes for the scale.
            connect(precision, &QLineEdit::textChanged, this, [this](const QString& text) {
                state_.setPrecisionText(text.toStdString());
                refreshQuietly();
            });
            connect(scale, &QLineEdit::textChanged, this, [this](const QString& text) {
                state_.setScaleText(text.toStdString());
                refreshQuietly();
            });
        }
    }

    // One check box for each table entry, ticked if the field has that action, then the case
    // drop-down if a case mode is set.
    void buildStringSection(QVBoxLayout* box, const CleanseFieldConfig& entry, bool editable) {
        box->addWidget(cleanseSectionTitle("4. String cleanse"));
        box->addWidget(helpLine("Applied after NULL replace / type convert."));
        for (const StringCleanse& cleanse : kStringCleanses) {
            auto* check = new QCheckBox(cleanse.label);
            check->setObjectName(cleanse.actionType);
            check->setChecked(entry.hasAction(cleanse.actionType));
            check->setEnabled(editable);
            box->addWidget(check);
            connect(check, &QCheckBox::toggled, this, [this, type = std::string(cleanse.actionType)](bool on) {
                state_.setStringAction(type, on);
                // Changing case shows or hides the drop-down below, which takes a new panel; the
                // other actions alter just the list's texts.
                if (type == "changeCase") {
                    rebuildLater();
                } else {
                    refreshQuietly();
                }
            });
        }
        const auto mode = entry.changeCaseMode();
        // No mode means the case action is off, so there is nothing to choose.
        if (!mode) return;
        box->addWidget(new QLabel("Case"));
        auto* cases = new QComboBox;
        cases->setObjectName("caseMode");
        cases->setEnabled(editable);
        for (const auto& [value, label] : kCaseModes) {
            cases->addItem(label, QString(value));
            // A stored mode that is not in the table leaves the first entry, Uppercase, showing.
            if (*mode == value) cases->setCurrentIndex(cases->count() - 1);
        }
        box->addWidget(cases);
        connect(cases, &QComboBox::activated, this, [this, cases](int index) {
            state_.setCaseMode(cases->itemData(index).toString().toStdString());
            refreshQuietly();
        });
    }

    // Collects the panel's options from the members. Creating the panel and updating it both come
    // through here, so a new panel shows the same suggestion, message and busy state as the one it
    // replaces.
    DateFormatPickerPanel::Options dateOptions(bool dateTime, bool editable) {
        DateFormatPickerPanel::Options options;
        options.dateTime = dateTime;
        options.suggestedKey = suggestedId_;
        options.statusText = dateMessage_;
        options.enabled = editable;
        options.busy = suggesting_;
        if (canSample_) {
            options.onSuggest = [this] {
                // Asking for a suggestion first clears the chosen format, in the state and in the
                // panel, so the two agree while the samples load.
                state_.setDateSpec(FlexibleDateParseSpec{});
                if (datePanel_) datePanel_->setSpec(FlexibleDateParseSpec{});
                suggest();
            };
        }
        return options;
    }

    // May be called at any time, also from worker callbacks: with no date panel or no selection it
    // does nothing, and the members hold the values for the next panel.
    void updateDatePanel() {
        const CleanseFieldConfig* entry = state_.current();
        if (!datePanel_ || !entry) return;
        datePanel_->setOptions(
            dateOptions(CleanseFieldType::baseType(entry->outputFieldType) == "TIMESTAMP", !entry->missingSource));
    }

    // Tells whether the selected field is being converted to DATE or TIMESTAMP. Besides the
    // constructor, suggest() relies on it for each request.
    bool startsWithDateConversion() const {
        const CleanseFieldConfig* entry = state_.current();
        if (!entry || !entry->convertTypeEnabled()) return false;
        const std::string base = CleanseFieldType::baseType(entry->outputFieldType);
        return base == "DATE" || base == "TIMESTAMP";
    }

    // Samples of the selected field suggest a format; the choice itself is left to the user.
    void suggest() {
        // Past this check there is a selected field and a source table, so entry and sampleTable_
        // can be dereferenced below.
        if (!canSample_ || !startsWithDateConversion()) return;
        const CleanseFieldConfig* entry = state_.current();
        const std::string field = entry->sourceFieldName;
        const bool timestamp = CleanseFieldType::baseType(entry->outputFieldType) == "TIMESTAMP";
        // The table and field names are copied for the job, which runs on the worker and must not
        // read the view's state.
        const std::string table = *sampleTable_;
        suggesting_ = true;
        // Shows the busy state before the request goes out; both callbacks clear it again.
        updateDatePanel();
        opening_.database()->postRead<std::vector<std::string>>(
            [table, field](DuckDbManager& manager) {
                std::vector<std::string> samples;
                for (const DbRow& row : manager.query(parse_date_helper::sampleSql(table, field))) {
                    samples.push_back(dbValueText(row.value(0)));
                }
                return samples;
            },
            this,
            [this, timestamp](std::vector<std::string> samples) {
                const auto suggestion = parse_date_helper::suggest(timestamp, samples);
                suggesting_ = false;
                // Written to the members and then to the panel, so a panel rebuilt afterwards
                // still shows the suggestion. The field's date format itself is not changed here.
                suggestedId_ = suggestion.presetId;
                dateMessage_ = q(suggestion.message);
                updateDatePanel();
            },
            [this](const DatabaseError&) {
                suggesting_ = false;
                // A failed read also drops an earlier suggestion, so the message does not stand
                // beside a stale preset.
                suggestedId_.reset();
                dateMessage_ = "Could not load samples for format suggestion.";
                updateDatePanel();
            });
    }

    // Held by reference and used in save() and suggest(), so the opening has to outlive the view.
    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    bool ownMode_;
    CleanseFieldsEditorState state_;
    // The path is just tested for presence in the constructor; the table name goes into the sample
    // query.
    std::optional<std::string> samplePath_, sampleTable_;
    bool canSample_ = false;
    bool suggesting_ = false;
    // These two describe the selected field's date format and are reset when the selection, the
    // output type or the conversion switch changes that.
    std::optional<std::string> suggestedId_;
    QString dateMessage_;
    // Null unless the view is in own mode, together with tableRow_.
    SwitchRow* autoNumber_ = nullptr;
    QWidget* tableRow_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* error_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* noFields_ = nullptr;
    // The host stays for the life of the view, while panel_ is replaced on each rebuild.
    QWidget* panelHost_ = nullptr;
    QWidget* panel_ = nullptr;
    // Set only while the current panel has a date section, so it needs a null check before use.
    DateFormatPickerPanel* datePanel_ = nullptr;
};

}  // namespace

// The shared opener creates the view and its frame; the view's constructor and save() do the part
// particular to this task.
QDialog* openCleanseFieldsEditor(TaskOpening& opening) {
    return openViewEditor<CleanseFieldsView>(opening, TaskType::cleanseFields, 1020, DeleteKind::closesThenDeletes,
                                             0.9);
}

}  // namespace fernhollow::ui
