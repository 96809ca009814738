// The Find and Replace editor: which field of the main table (F) is searched for which column of
// the lookup table (R), how it matches, and whether a match replaces the found text or appends
// R columns to the row.
#include <algorithm>
#include "ui/shell/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/task_editors/find_replace_editor_state.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"

namespace fernhollow::ui {

namespace {


const char* const kFindBlue = "#1565c0";
const char* const kReplaceGreen = "#2e7d32";

using FindMode = FindReplaceFindMode;
// The order here is the order of the radio buttons. The labels also appear in the match summary
// through findModeLabel(), so both places use the same wording.
const std::pair<FindMode, const char*> kFindModes[] = {
    {FindMode::entire, "Entire field"},
    {FindMode::beginning, "Beginning of field"},
    {FindMode::anyPart, "Any part of field"},
};

// A mode that is not in the table gives an empty text, and the summary then shows nothing after
// "Match: ".
QString findModeLabel(FindMode mode) {
    for (const auto& [m, label] : kFindModes) {
        if (m == mode) return label;
    }
    return {};
}

QLabel* coloured(const QString& text, const char* colour, bool bold = false) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QString("color: %1;%2").arg(colour, bold ? " font-weight: bold;" : ""));
    return label;
}

// The edited settings live in state_. An input writes its value into state_.config and calls
// refresh(), which sets the lists, notes and panels from there; the chips go through
// setAppendField() instead. save() encodes state_ and does not read the widgets.
class FindReplaceView : public QWidget {
public:
    FindReplaceView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          state_(opening.taskRef().inputData, opening.taskRef().inputConnections, opening.tasks()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(760);
        // Without two inputs there are no columns to offer, so just the message is built. The
        // early return leaves the widget pointers null, which is why refresh() must not run in
        // this case and why save() checks the inputs again.
        if (!state_.hasTwoInputs()) {
            auto* text = new QLabel("Connect two inputs before configuring:\n"
                                    "\u2022 F (first) \u2014 main table to search/update\n"
                                    "\u2022 R (second) \u2014 lookup / replace table\n\n"
                                    "Close this dialog, connect both tables, then open the editor again.");
            text->setObjectName("connectTwoInputs");
            layout->addWidget(text);
            layout->addStretch(1);
            frame_->saveButton()->hide();
            // Nothing can be edited here, so the remaining button closes the dialog rather than
            // cancelling a change.
            frame_->cancelButton()->setText("Close");
            return;
        }
        auto* ports = new QHBoxLayout;
        // The labels start empty; refresh() writes the names of the connected tasks into them.
        ports_[0] = coloured({}, kFindBlue, true);
        ports_[0]->setObjectName("findPort");
        ports_[1] = coloured({}, kReplaceGreen, true);
        ports_[1]->setObjectName("replacePort");
        ports->addWidget(ports_[0], 1);
        ports->addWidget(ports_[1], 1);
        layout->addLayout(ports);

        auto* lists = new QGridLayout;
        lists->addWidget(coloured("Find within field", kFindBlue), 0, 0);
        lists->addWidget(coloured("Find value", kReplaceGreen), 0, 1);
        // The boxes are created without rows. refresh() fills them and selects the stored names.
        findWithin_ = nameList("findWithinField", &FindReplaceConfig::findWithinField);
        findValue_ = nameList("findValueField", &FindReplaceConfig::findValueField);
        lists->addWidget(findWithin_, 1, 0);
        lists->addWidget(findValue_, 1, 1);
        layout->addLayout(lists);
        layout->addSpacing(12);

        auto* columns = new QHBoxLayout;
        columns->setSpacing(24);
        columns->addLayout(findColumn(), 1);
        columns->addLayout(replaceColumn(), 1);
        layout->addLayout(columns);
        hint_ = coloured("Select Find within, Find value, and a replace/append target.", "#e65100");
        hint_->setObjectName("incompleteHint");
        layout->addWidget(hint_);
        layout->addStretch(1);
        // Has to come last. refresh() uses widgets made in both columns as well as the hint, and
        // these have a parent only after their layouts are attached; making a panel visible before
        // that would open it as a window of its own.
        refresh();
    }

    // Does nothing, and leaves the dialog open, while an input or a required choice is missing.
    // Otherwise the text is encoded first, then stored in the task, and the frame is accepted
    // after that.
    void save() {
        if (!state_.hasTwoInputs() || !state_.isComplete()) return;
        const std::string text = state_.resolved().encode();
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveFindReplace(task, taskName_, text); });
        frame_->accept();
    }

private:
    // Ties a box to one text member of the config, so the three column choices share this code.
    // activated is sent when the user picks a row and not when code sets the index, so refilling
    // the boxes in refresh() does not write back into the config.
    QComboBox* nameList(const char* objectName, std::string FindReplaceConfig::*member) {
        auto* box = new QComboBox;
        box->setObjectName(objectName);
        connect(box, &QComboBox::activated, this, [this, box, member](int index) {
            // The value comes from the item's data. The blank first row carries a null string, so
            // picking it clears the member.
            state_.config.*member = box->itemData(index).toString().toStdString();
            refresh();
        });
        return box;
    }

    QVBoxLayout* findColumn() {
        auto* column = new QVBoxLayout;
        column->addWidget(coloured("Find", kFindBlue, true));
        matchLabel_ = new QLabel;
        matchLabel_->setObjectName("matchSummary");
        column->addWidget(matchLabel_);
        auto* advanced = new QToolButton;
        advanced->setObjectName("advancedMatchOptions");
        advanced->setText("Advanced match options");
        advanced->setCheckable(true);
        advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        advanced->setArrowType(Qt::RightArrow);
        advanced->setAutoRaise(true);
        column->addWidget(advanced);
        auto* options = new QWidget;
        options->setObjectName("advancedOptions");
        auto* box = new QVBoxLayout(options);
        box->setContentsMargins(16, 0, 0, 0);
        box->addWidget(new QLabel("Search location"));
        auto* group = new QButtonGroup(this);
        for (const auto& [mode, label] : kFindModes) {
            auto* radio = new QRadioButton(label);
            radio->setObjectName(QString("findMode_") + q(FindReplaceConfig::encodeFindMode(mode)));
            radio->setChecked(state_.config.findMode == mode);
            // The enum value serves as the button id, and the idClicked handler below casts it
            // back to the mode.
            group->addButton(radio, int(mode));
            box->addWidget(radio);
        }
        // idClicked reports user clicks, so the initial setChecked() above does not reach this
        // handler.
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            state_.config.findMode = FindMode(id);
            refresh();
        });
        slowNote_ = coloured("Substring match can be slow on large tables.", "#e65100");
        slowNote_->setObjectName("substringNote");
        box->addWidget(slowNote_);
        flag(box, "caseInsensitive", "Case insensitive", &FindReplaceConfig::caseInsensitive);
        flag(box, "matchWholeWord", "Match whole word only", &FindReplaceConfig::matchWholeWord);
        // This box alone is kept in a member, because refresh() shows it just for some
        // combinations of modes. The other two flags stay visible.
        multiple_ = flag(box, "replaceMultipleFound", "Replace multiple found items",
                         &FindReplaceConfig::replaceMultipleFound);
        // The options start folded away, matching the right-pointing arrow and the unchecked
        // button. An explicit hide() also keeps them hidden when the dialog is shown.
        options->hide();
        column->addWidget(options);
        connect(advanced, &QToolButton::toggled, this, [advanced, options](bool open) {
            advanced->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            options->setVisible(open);
        });
        column->addStretch(1);
        return column;
    }

    // Ties a check box to one bool member of the config and returns the box, for callers that need
    // to show or hide it later.
    QCheckBox* flag(QVBoxLayout* box, const char* objectName, const QString& label, bool FindReplaceConfig::*member) {
        auto* check = new QCheckBox(label);
        check->setObjectName(objectName);
        // Set before the connection below is made. toggled is also sent for changes made by code,
        // and a flag stored as on would otherwise call refresh() during construction, while
        // widgets it uses are still null.
        check->setChecked(state_.config.*member);
        box->addWidget(check);
        connect(check, &QCheckBox::toggled, this, [this, member](bool on) {
            state_.config.*member = on;
            refresh();
        });
        return check;
    }

    // Places each mode's panel right below its radio button. Both panels are built here whatever
    // the stored mode is, and refresh() shows the one that belongs to it.
    QVBoxLayout* replaceColumn() {
        auto* column = new QVBoxLayout;
        column->addWidget(coloured("Replace", kReplaceGreen, true));
        auto* group = new QButtonGroup(this);
        auto* replaceText = new QRadioButton("Replace text with value from column");
        replaceText->setObjectName("replaceModeReplaceText");
        auto* append = new QRadioButton("Append field(s) to row");
        append->setObjectName("replaceModeAppend");
        // As with the find modes, the enum value is the button id and is cast back when clicked.
        group->addButton(replaceText, int(FindReplaceReplaceMode::replaceText));
        group->addButton(append, int(FindReplaceReplaceMode::append));
        (state_.config.replaceMode == FindReplaceReplaceMode::append ? append : replaceText)->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            state_.config.replaceMode = FindReplaceReplaceMode(id);
            refresh();
        });
        column->addWidget(replaceText);
        replaceWithPanel_ = new QWidget;
        auto* withBox = new QVBoxLayout(replaceWithPanel_);
        withBox->setContentsMargins(24, 0, 0, 0);
        withBox->addWidget(new QLabel("Replace with (R column)"));
        replaceWith_ = nameList("replaceWithField", &FindReplaceConfig::replaceWithField);
        withBox->addWidget(replaceWith_);
        column->addWidget(replaceWithPanel_);
        column->addWidget(append);
        appendPanel_ = new QWidget;
        auto* appendBox = new QVBoxLayout(appendPanel_);
        appendBox->setContentsMargins(24, 0, 0, 0);
        auto* help = helpLine("Select R columns to append when a match is found.");
        appendBox->addWidget(help);
        chips_ = new QWidget;
        chips_->setObjectName("appendChips");
        // Giving the layout its parent installs it on the widget, which then owns it. fillChips()
        // fetches it through layout() and casts it to a grid, so the type here must stay
        // QGridLayout.
        new QGridLayout(chips_);
        chips_->layout()->setContentsMargins(0, 0, 0, 0);
        appendBox->addWidget(chips_);
        column->addWidget(appendPanel_);
        column->addStretch(1);
        return column;
    }

    // Refills a box and selects the row of the current name. For the names ID and Name with Name
    // as current, the rows are blank, ID, Name and the selected index is 2. A name that is not in
    // the list leaves the blank row selected; the config itself is not changed.
    void fillList(QComboBox* box, const std::vector<std::string>& names, const std::string& current) {
        // Clearing and refilling shift the current index several times; blocking the signals hides
        // these steps from listeners.
        const QSignalBlocker block(box);
        box->clear();
        box->addItem("", QString());
        int shown = 0;
        for (const std::string& name : names) {
            box->addItem(q(name), q(name));
            // The row just added is the last one, so its index is the count minus one.
            if (name == current) shown = box->count() - 1;
        }
        box->setCurrentIndex(shown);
    }

    // Builds the chips anew from the R columns, with those in appendFields checked. Old chips go
    // first, or they would stay in the grid beside the new ones.
    void fillChips(const std::vector<std::string>& names) {
        auto* grid = static_cast<QGridLayout*>(chips_->layout());
        // takeAt() closes the gap after the removed item, so index 0 is taken until it returns
        // null.
        while (QLayoutItem* item = grid->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // deleteLater() waits for the event loop, so the old chip is hidden at once to
                // keep it from showing through the new ones.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() hands over the layout item. Deleting it does not delete the chip it wraps,
            // which is why the two are disposed of separately.
            delete item;
        }
        const QString style = QString("QPushButton { border: 1px solid %1; border-radius: 12px; padding: 3px 12px; "
                                      "color: %1; background: transparent; } "
                                      "QPushButton:checked { background: %1; color: white; }")
                                  .arg(kReplaceGreen);
        const auto& chosen = state_.config.appendFields;
        int index = 0;
        for (const std::string& name : names) {
            auto* chip = new QPushButton(q(name));
            chip->setObjectName("appendChip");
            chip->setCheckable(true);
            chip->setStyleSheet(style);
            // Checked before the connection is made. Otherwise a chip drawn as checked would
            // report a toggle, queue a refresh that draws it again, and so keep the redraw going
            // without end.
            chip->setChecked(std::find(chosen.begin(), chosen.end(), name) != chosen.end());
            connect(chip, &QPushButton::toggled, this, [this, name](bool on) {
                state_.setAppendField(name, on);
                // Updates the hint and the Save button at once, without waiting for the queued
                // redraw.
                refreshCompleteness();
                // The chips are drawn again once the click has returned.
                QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
            });
            // Three chips to a row: index 4 goes to row 1, column 1, counted from 0.
            grid->addWidget(chip, index / 3, index % 3);
            ++index;
        }
    }

    // Brings the widgets in line with state_. It is called after the config changes and can be
    // repeated, as it reads the config and does not alter it.
    void refresh() {
        const FindReplaceConfig& config = state_.config;
        ports_[0]->setText("F (Find): " + q(state_.taskLabel(state_.findTaskId())));
        ports_[1]->setText("R (Replace): " + q(state_.taskLabel(state_.replaceTaskId())));
        // The same R columns feed the find value list, the replacement list and the append chips.
        const auto rNames = state_.replaceNames();
        fillList(findWithin_, state_.findNames(), config.findWithinField);
        fillList(findValue_, rNames, config.findValueField);
        fillList(replaceWith_, rNames, config.replaceWithField);
        matchLabel_->setText("Match: " + findModeLabel(config.findMode));
        slowNote_->setVisible(config.findMode == FindMode::anyPart);
        // Hiding the box leaves the stored flag as it is, so its check mark is still there when
        // the box comes back.
        multiple_->setVisible(config.replaceMode == FindReplaceReplaceMode::replaceText &&
                              config.findMode == FindMode::anyPart);
        const bool append = config.replaceMode == FindReplaceReplaceMode::append;
        // The two panels exclude each other, so exactly one of them is shown.
        replaceWithPanel_->setVisible(!append);
        appendPanel_->setVisible(append);
        fillChips(rNames);
        refreshCompleteness();
    }

    // Uses the same test as save(), so the button is enabled exactly when the choices are
    // complete. It is kept apart from refresh() so that a chip can call it without being redrawn
    // in the middle of its own click.
    void refreshCompleteness() {
        const bool complete = state_.isComplete();
        hint_->setVisible(!complete);
        frame_->saveButton()->setEnabled(complete);
    }

    // Held by reference and used again in save(), so the opening must outlive this view.
    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    FindReplaceEditorState state_;
    // The widget pointers start as null and stay so when the constructor stops early for missing
    // inputs.
    QLabel* ports_[2] = {nullptr, nullptr};
    QComboBox* findWithin_ = nullptr;
    QComboBox* findValue_ = nullptr;
    QComboBox* replaceWith_ = nullptr;
    QLabel* matchLabel_ = nullptr;
    QLabel* slowNote_ = nullptr;
    QCheckBox* multiple_ = nullptr;
    QWidget* replaceWithPanel_ = nullptr;
    QWidget* appendPanel_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace

QDialog* openFindReplaceEditor(TaskOpening& opening) {
    return openViewEditor<FindReplaceView>(opening, TaskType::findAndReplace, 1000, DeleteKind::immediateCloses, 0.9);
}

}  // namespace fernhollow::ui
