// The Join Table editor: which input is primary (left), the join type, the keys (ACL mode) or
// the join conditions (own mode), and the fields of each input that go into the output.
#include <iostream>
#include "ui/shell/qt_text.h"
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/task_editors/join_table_editor_state.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/join_keys_sql_section.h"
#include "ui/editors/join_table_manual_pick.h"
#include "ui/editors/join_type_venn_icon.h"
#include "ui/editors/task_opening.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/formula/layout_rows.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {


// One colour per side, shared by the join type cards, the pick labels, the column titles and the
// key captions, so that a side is known by its colour throughout the form.
const char* kLeftColour = "#1E88E5";
const char* kRightColour = "#43A047";

// One join type as shown on its card. id is the value stored in state_.joinType and also ends the
// button's object name, as in "joinTypeLEFT".
struct JoinTypeCard {
    const char* id;
    const char* label;
    const char* descriptionBefore;  // + L + between + R
    // Which side the description names first.
    bool leftFirst;
    const char* between;
    JoinVennStyle style;
};
// The RIGHT card has leftFirst false, so in own mode it reads "All rows from Right and matching
// rows from Left", each word in its side's colour.
const JoinTypeCard kCards[] = {
    {"INNER", "Inner Join", "Only matching rows from both ", true, " and ", JoinVennStyle::inner},
    {"LEFT", "Left Join", "All rows from ", true, " and matching rows from ", JoinVennStyle::left},
    {"RIGHT", "Right Join", "All rows from ", false, " and matching rows from ", JoinVennStyle::right},
    {"OUTER", "Full Outer Join", "All rows from both ", true, " and ", JoinVennStyle::full},
};

// The word goes into the markup as it is, so it must not hold HTML characters; callers pass the
// fixed words of sideName().
QString sideWord(const QString& word, const char* colour) {
    return QString("<b style=\"color:%1\">%2</b>").arg(colour, word);
}

// The editor's body. It takes one of three shapes: the manual pick, a message asking for more
// inputs, or the full form. The user's choices go into state_, and the columns are drawn again
// from it, so the widgets are never the source of what is saved. Only the output table's name is
// read straight from its field.
class JoinTableView : public QWidget {
public:
    JoinTableView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          state_(opening.taskRef().inputData, opening.taskRef().inputConnections, opening.tasks(), opening.ownMode()) {
        // Set before anything is built, since buildForm() and sideName() choose by it.
        own_ = opening.ownMode();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(own_ ? 820 : 760);
        // Tested before the inputs, because a manual pick gets its inputs only after loading and
        // would otherwise end in the message below.
        if (opening.request().joinManualPick) {
            buildManual(layout, opening.request().joinManualPick);
            return;
        }
        // With fewer than two inputs only the message is built; section_ and columns_ stay null.
        if (!state_.hasBothInputs()) {
            auto* message = new QLabel(state_.inputs().empty()
                                           ? "Close this editor, then connect two tables to this Join task (for example "
                                             "by dragging tables onto it)."
                                           : "Close this editor, then drag and drop a second table onto this Join task.");
            message->setObjectName("joinNeedsInputs");
            message->setWordWrap(true);
            message->setAlignment(Qt::AlignCenter);
            layout->addWidget(message);
            return;
        }
        buildForm(layout);
        layout->addStretch(1);
    }

    // The form shows: two inputs, or the manual pick's own header (its inputs come later).
    bool hasInputs() const { return pick_ || state_.hasBothInputs(); }
    bool manual() const { return pick_ != nullptr; }

    // An empty problem message means the join can be saved. Otherwise the message appears in the
    // frame and the editor stays open with everything the user entered.
    void save() {
        if (pick_) return runManual();
        const JoinTableEditorState::Problem problem = state_.saveProblem();
        if (!problem.message.empty()) {
            frame_->showMessage(q(problem.message), problem.red ? EditorMessageKind::error : EditorMessageKind::warning);
            return;
        }
        const std::string config = state_.config();
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveJoinTable(task, taskName_, config); });
        frame_->accept();
    }

private:
    // The join type, the keys or conditions and the two columns of fields.
    void buildForm(QVBoxLayout* layout) {
        // Runs once for a connected task, and in a manual pick after each successful load, when
        // rebuildForm() has cleared the earlier form. Both inputs must be present, as the sides
        // are read by index.
        buildJoinTypeSelector(layout);
        if (own_) {
            // Both sides start from the same variables; sideContext() gives each copy the fields
            // of its own input.
            const FieldVariableContext base = opening_.fieldVariables();
            section_ = new JoinKeysSqlSection(state_.mode, state_.initialConditions(), sideContext(base, 0),
                                              sideContext(base, 1));
            layout->addWidget(section_);
            // Every edit copies the mode and the whole list of conditions, so state_ is up to date
            // whenever save() asks for it.
            connect(section_, &JoinKeysSqlSection::changed, this, [this] {
                state_.setConditions(section_->state().mode(), section_->state().currentConditions());
            });
            // The section emits nothing while it is being built, so its starting rows are handed
            // over here; without this an untouched form would not pass them on.
            state_.setConditions(section_->state().mode(), section_->state().currentConditions());
        } else {
            // Stays empty until rebuildColumns() sets its text and visibility, so it has to exist
            // before that call at the end.
            mismatch_ = new QLabel;
            mismatch_->setObjectName("keyCountMismatch");
            mismatch_->setWordWrap(true);
            mismatch_->setStyleSheet("color: #d32f2f;");
            layout->addWidget(mismatch_);
        }
        columnsHost_ = new QWidget;
        columns_ = new QHBoxLayout(columnsHost_);
        columns_->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(columnsHost_);
        rebuildColumns();
    }

    // Manual pick (View Tables): the two table choices, the form once their fields are loaded and
    // the output table's name; the fields load after the first frame.
    void buildManual(QVBoxLayout* layout, std::shared_ptr<JoinTableManualPick> pick) {
        pickHolder_ = std::move(pick);
        pick_ = pickHolder_.get();
        // The user's choices are kept in the view; the pick itself is left as it came.
        manualLeft_ = pick_->leftTable;
        manualRight_ = pick_->rightTable;
        // The table choices and the form have separate hosts, so each can be cleared without the
        // other, and the output name below them keeps its text through every load.
        auto* pickHost = new QWidget;
        pickLayout_ = new QVBoxLayout(pickHost);
        pickLayout_->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pickHost);
        layout->addSpacing(12);
        auto* formHost = new QWidget;
        formLayout_ = new QVBoxLayout(formHost);
        formLayout_->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(formHost);
        layout->addSpacing(8);
        layout->addWidget(boldLabel("Output table name"));
        output_ = new QLineEdit(q(taskName_));
        output_->setObjectName("joinOutputName");
        layout->addWidget(output_);
        // The F2 variables are offered only when there is a database path to read them from.
        if (const auto path = opening_.trimmedDatabasePath()) {
            layout->addWidget(noteLabel("F2 to insert variables (same as Edit \u2192 Display variables)"));
            new DuckDbVariableF2Scope(output_, opening_.database(), *path);
        }
        layout->addStretch(1);
        // Set by hand so that the first showManualPick() draws the progress bar. The queued call
        // starts the load after the constructor has finished.
        loading_ = true;
        showManualPick();
        QMetaObject::invokeMethod(this, [this] { reloadManualInputs(); }, Qt::QueuedConnection);
    }

    void showManualPick() {
        // Shows one of three things: a progress bar, an error with Retry, or the two table
        // choices. loading_ is tested first, so neither an old error nor the choices appear during
        // a load.
        clearLayoutRows(pickLayout_);
        if (loading_) {
            auto* busy = new QProgressBar;
            busy->setObjectName("joinManualLoading");
            // Minimum and maximum both 0 make the bar a busy indicator, as there is no progress to
            // measure.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setFixedHeight(6);
            pickLayout_->addWidget(busy);
            return;
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        pickLayout_->addWidget(row);
        if (loadError_) {
            auto* error = new QLabel(q(*loadError_));
            error->setObjectName("joinManualLoadError");
            // DuckDB's errors carry their own line breaks; unwrapped, the frame sizes to all of them.
            error->setTextInteractionFlags(Qt::TextSelectableByMouse);
            error->setStyleSheet("color: #d32f2f;");
            auto* retry = new QPushButton("Retry");
            retry->setObjectName("joinManualRetry");
            // Queued because the reload clears the row that holds this button.
            connect(retry, &QPushButton::clicked, this,
                    [this] { QMetaObject::invokeMethod(this, [this] { reloadManualInputs(); }, Qt::QueuedConnection); });
            line->addWidget(error, 1);
            line->addWidget(retry, 0, Qt::AlignTop);
            return;
        }
        // Side 0 is left or primary, side 1 right or secondary, in the same order as
        // state_.inputs().
        for (int side = 0; side < 2; ++side) {
            auto* column = new QVBoxLayout;
            auto* label = new QLabel((own_ ? (side == 0 ? "Left" : "Right") : (side == 0 ? "Primary" : "Secondary")) +
                                     QString(" table"));
            label->setStyleSheet(QString("color: %1; font-weight: bold;").arg(side == 0 ? kLeftColour : kRightColour));
            auto* choice = new QComboBox;
            choice->setObjectName(side == 0 ? "joinLeftTable" : "joinRightTable");
            for (const std::string& name : pick_->tableNames) choice->addItem(q(name));
            const std::string& current = side == 0 ? manualLeft_ : manualRight_;
            // Case counts, so names that differ only in case stay apart. A table missing from the
            // list gives -1 and an empty box.
            choice->setCurrentIndex(choice->findText(q(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
            // Stores the new table for its side, then loads both tables again. The reload is
            // queued, since it replaces this very box while its signal is running.
            connect(choice, &QComboBox::activated, this, [this, side, choice](int) {
                (side == 0 ? manualLeft_ : manualRight_) = choice->currentText().toStdString();
                QMetaObject::invokeMethod(this, [this] { reloadManualInputs(); }, Qt::QueuedConnection);
            });
            column->addWidget(label);
            column->addWidget(choice);
            line->addLayout(column, 1);
        }
    }

    // Both tables' fields, left then right; a newer load wins over one still under way.
    void reloadManualInputs() {
        // The loads are chained, left and then right, because state_ takes both inputs together.
        // The form below stays in place meanwhile.
        loading_ = true;
        loadError_.reset();
        showManualPick();
        // Each load takes a number. If the switch button starts load 2 while load 1 is waiting,
        // the callback of load 1 compares 1 with 2 and drops its result.
        const int generation = ++loadGeneration_;
        // An answer may arrive after the editor has closed. The pointer is null by then, and
        // current() tests it before reading the generation through it.
        QPointer<JoinTableView> self(this);
        const auto current = [self, generation] { return self && generation == self->loadGeneration_; };
        // Serves both loads. The inputs are cleared before rebuildForm(), which builds a form only
        // when there are two, and loading_ is reset before showManualPick() so that the error
        // appears instead of the bar.
        const auto failed = [self, current](const std::string& error) {
            if (!current()) return;
            std::cerr << "Join manual table load failed: " << error << "\n";
            self->loading_ = false;
            self->loadError_ = error;
            self->state_.clearInputs();
            self->rebuildForm();
            self->showManualPick();
        };
        pick_->loadFields(
            manualLeft_,
            [self, current, failed](FieldList left) {
                if (!current()) return;
                // manualRight_ is read only now, when the second load starts; the left fields
                // travel along in the inner callback until both are there.
                self->pick_->loadFields(
                    self->manualRight_,
                    [self, current, left](FieldList right) {
                        if (!current()) return;
                        // These steps depend on their order: rebuildForm() reads the new inputs,
                        // and showManualPick() would draw the bar again if loading_ were still
                        // true.
                        self->loading_ = false;
                        self->state_.useManualInputs({self->pick_->leftId, self->manualLeft_, left},
                                                     {self->pick_->rightId, self->manualRight_, std::move(right)});
                        self->rebuildForm();
                        self->showManualPick();
                    },
                    failed);
            },
            failed);
    }

    void rebuildForm() {
        clearLayoutRows(formLayout_);
        // These pointed into the form just cleared. If no new form follows, nothing sets them
        // again, and a rebuildColumns() call still in the queue relies on columns_ being null.
        section_ = nullptr;
        mismatch_ = nullptr;
        columnsHost_ = nullptr;
        columns_ = nullptr;
        if (!state_.hasBothInputs()) return;
        // The form gets a widget of its own, so the next clearing can remove it as a single row.
        auto* form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
        buildForm(layout);
        formLayout_->addWidget(form);
    }

    void runManual() {
        // Without a handler Run does nothing and the editor stays open. Otherwise the tables, the
        // join and the output name are checked in that order, and the first problem is shown and
        // ends the attempt.
        if (!pick_->onManualRun) return;
        if (manualLeft_ == manualRight_) {
            frame_->showMessage("Choose two different tables", EditorMessageKind::warning);
            return;
        }
        const JoinTableEditorState::Problem problem = state_.saveProblem();
        if (!problem.message.empty()) {
            frame_->showMessage(q(problem.message), problem.red ? EditorMessageKind::error : EditorMessageKind::warning);
            return;
        }
        // Spaces around the name are dropped, so a name of spaces alone counts as empty.
        const std::string output = output_->text().trimmed().toStdString();
        if (output.empty()) {
            frame_->showMessage("Enter an output table name", EditorMessageKind::warning);
            return;
        }
        pick_->onManualRun(output, state_.config(), manualLeft_, manualRight_);
        frame_->accept();
    }

    QString sideName(int side, bool capital) const {
        // sideName(1, false) gives "right" in own mode and "secondary" otherwise.
        QString name = own_ ? (side == 0 ? "Left" : "Right") : (side == 0 ? "Primary" : "Secondary");
        return capital ? name : name.toLower();
    }

    FieldVariableContext sideContext(FieldVariableContext base, int side) const {
        // base came by value, so replacing its fields leaves the caller's context and the other
        // side's copy untouched.
        base.fields = state_.inputs()[std::size_t(side)].fields;
        return base;
    }

    void buildJoinTypeSelector(QVBoxLayout* layout) {
        auto* title = new QLabel("Join Type");
        title->setStyleSheet("font-size: 16px; font-weight: bold;");
        layout->addWidget(title);
        auto* line = new QLabel("Choose how rows from the two inputs are matched.");
        line->setStyleSheet("color: gray;");
        layout->addWidget(line);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const JoinTypeCard& card : kCards) {
            auto* button = new QToolButton;
            button->setObjectName(QString("joinType") + card.id);
            button->setCheckable(true);
            // Qt makes auto-exclusive buttons exclude one another only under the same parent, so
            // the cards have to share one. A click on the checked card leaves it checked.
            button->setAutoExclusive(true);
            button->setMinimumWidth(120);
            button->setMaximumWidth(200);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* column = new QVBoxLayout(button);
            column->setContentsMargins(6, 8, 6, 8);
            column->addWidget(new JoinTypeVennIcon(card.style, 64), 0, Qt::AlignHCenter);
            auto* label = new QLabel(card.label);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet("font-size: 13px; font-weight: bold;");
            column->addWidget(label);
            const QString first = card.leftFirst ? sideWord(sideName(0, true), kLeftColour)
                                                 : sideWord(sideName(1, true), kRightColour);
            const QString second = card.leftFirst ? sideWord(sideName(1, true), kRightColour)
                                                  : sideWord(sideName(0, true), kLeftColour);
            auto* description = new QLabel(QString(card.descriptionBefore) + first + card.between + second);
            description->setTextFormat(Qt::RichText);
            description->setWordWrap(true);
            description->setAlignment(Qt::AlignCenter);
            description->setStyleSheet("font-size: 11px; color: gray;");
            column->addWidget(description);
            button->setStyleSheet("QToolButton { border: 1px solid #d0d0d0; border-radius: 8px; background: white; }"
                                  "QToolButton:checked { border: 2px solid #1E88E5; background: #e3f2fd; }");
            // A tool button's size hint covers its own icon and text, not the labels laid out
            // inside it. The height is taken from the column once all its parts are in, or the
            // description could be cut off.
            button->setMinimumHeight(column->sizeHint().height());
            // A stored type that equals none of the ids leaves every card unchecked.
            button->setChecked(state_.joinType == card.id);
            // setChecked() does not emit clicked, so building the cards never writes to state_. No
            // rebuild follows, as nothing else in the form shows the join type.
            connect(button, &QToolButton::clicked, this, [this, id = std::string(card.id)] { state_.joinType = id; });
            row->addWidget(button, 1);
        }
        layout->addLayout(row);
    }

    void rebuildColumns() {
        if (!columns_) return;  // a manual reload dropped the form meanwhile
        // Both columns are made again even for a change on one side, since the red border of the
        // key lists depends on comparing the two key counts.
        clearLayoutRows(columns_);
        columns_->addWidget(sideColumn(JoinTableEditorState::primary), 1);
        auto* swap = new QPushButton("\u21c4\nSwitch\ntables");
        swap->setObjectName("switchTables");
        swap->setFlat(true);
        swap->setToolTip("Switch " + sideName(0, false) + " and " + sideName(1, false) + " tables");
        auto* swapColumn = new QVBoxLayout;
        swapColumn->addSpacing(120);
        swapColumn->addWidget(swap);
        swapColumn->addStretch(1);
        auto* swapHost = new QWidget;
        swapHost->setLayout(swapColumn);
        columns_->addWidget(swapHost);
        columns_->addWidget(sideColumn(JoinTableEditorState::secondary), 1);
        connect(swap, &QPushButton::clicked, this, [this] {
            if (pick_) {
                // Picked tables change places and load again (every field ticked anew).
                std::swap(manualLeft_, manualRight_);
                std::swap(state_.primaryKeys, state_.secondaryKeys);
                QMetaObject::invokeMethod(this, [this] { reloadManualInputs(); }, Qt::QueuedConnection);
                return;
            }
            // The inputs go first: swapSides() emits changed, whose slot writes the turned
            // conditions into state_, which must hold the inputs in their new order by then. The
            // section can rebuild at once, but the columns wait in the queue because this button
            // is among them.
            state_.swapInputs();
            if (section_) section_->swapSides();
            QMetaObject::invokeMethod(this, [this] { rebuildColumns(); }, Qt::QueuedConnection);
        });
        // Exists only for the key lists, not in own mode. Two primary keys and one secondary key
        // end the text with "(2 on primary, 1 on secondary)"; equal counts hide the label.
        if (mismatch_) {
            const bool mismatch = state_.keyCountMismatch();
            const int p = state_.keyCount(JoinTableEditorState::primary);
            const int s = state_.keyCount(JoinTableEditorState::secondary);
            mismatch_->setVisible(mismatch);
            mismatch_->setText(sideName(0, true) + " and " + sideName(1, true) +
                               " must have the same number of join keys selected (" + QString::number(p) + " on " +
                               sideName(0, false) + ", " + QString::number(s) + " on " + sideName(1, false) + ").");
        }
    }

    QWidget* sideColumn(JoinTableEditorState::Side side) {
        // Used only while the column is built. The slots below capture the side and ask state_
        // again, so they do not hold on to this input.
        const JoinInput& input = state_.inputs()[side];
        const char* colour = side == JoinTableEditorState::primary ? kLeftColour : kRightColour;
        auto* column = new QWidget;
        column->setObjectName(side == JoinTableEditorState::primary ? "primaryColumn" : "secondaryColumn");
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        // The title is rich text, so the table's name is escaped; a name such as a<b would
        // otherwise be read as markup.
        auto* title = new QLabel(sideWord(own_ ? sideName(side, true) + " Table" : sideName(side, true) + " Table",
                                          colour) +
                                 ": <b>" + q(input.displayName).toHtmlEscaped() + "</b>");
        title->setObjectName("sideTitle");
        title->setStyleSheet("font-size: 16px;");
        layout->addWidget(title);
        if (!own_) layout->addWidget(keyList(side, colour));
        auto* header = new QHBoxLayout;
        header->addWidget(boldLabel(own_ ? "Output Fields:" : "Available Fields:"), 1);
        auto* all = new QPushButton("Select All");
        all->setObjectName("selectAllFields");
        auto* none = new QPushButton("Clear All");
        none->setObjectName("clearAllFields");
        header->addWidget(all);
        header->addWidget(none);
        layout->addLayout(header);
        auto* list = new QListWidget;
        list->setObjectName("outputFields");
        list->setFixedHeight(200);
        if (input.fields.empty()) list->addItem("No fields available");
        for (const AclField& field : input.fields) {
            auto* item = new QListWidgetItem(q(field.name) + " (" + q(field.type) + ")", list);
            // The visible text also carries the type, as in "id (INTEGER)". The bare name is
            // stored with the item, so the slot need not take the text apart.
            item->setData(Qt::UserRole, q(field.name));
            // Selectable is left out, so rows can be ticked but not highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(state_.isSelected(side, field.name) ? Qt::Checked : Qt::Unchecked);
        }
        layout->addWidget(list);
        // Connected after the list is filled, so the check states set above do not reach the slot.
        connect(list, &QListWidget::itemChanged, this, [this, side](QListWidgetItem* item) {
            const std::string name = item->data(Qt::UserRole).toString().toStdString();
            // itemChanged tells of any change to an item, and toggleField() flips the field.
            // Toggling only when the box and state_ differ keeps an unrelated change from undoing
            // a tick.
            if ((item->checkState() == Qt::Checked) != state_.isSelected(side, name)) state_.toggleField(side, name);
        });
        // Changes state_ in one go and draws the columns again instead of ticking the items one by
        // one. Queued, as this button sits in the column to be cleared.
        connect(all, &QPushButton::clicked, this, [this, side] {
            state_.selectAll(side);
            QMetaObject::invokeMethod(this, [this] { rebuildColumns(); }, Qt::QueuedConnection);
        });
        connect(none, &QPushButton::clicked, this, [this, side] {
            state_.clearAll(side);
            QMetaObject::invokeMethod(this, [this] { rebuildColumns(); }, Qt::QueuedConnection);
        });
        return column;
    }

    QWidget* keyList(JoinTableEditorState::Side side, const char* colour) {
        // Builds one side's key choice, used outside own mode. Without fields it ends early with a
        // note, and there is no list to connect.
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(sideName(side, true) + " Key Fields");
        caption->setStyleSheet(QString("color: %1; font-weight: bold;").arg(colour));
        layout->addWidget(caption);
        const JoinInput& input = state_.inputs()[side];
        if (input.fields.empty()) {
            layout->addWidget(noteLabel("No fields available for keys"));
            return box;
        }
        auto* list = new QListWidget;
        list->setObjectName("keyFields");
        list->setFixedHeight(100);
        // Both sides get the red border, as the comparison is between their counts and neither is
        // singled out.
        if (state_.keyCountMismatch()) list->setStyleSheet("QListWidget { border: 2px solid #d32f2f; }");
        // The list keeps the order of the input's fields, while the line of chosen names beneath
        // it follows the order in which state_ gives the keys.
        const auto keys = state_.keys(side);
        for (const AclField& field : input.fields) {
            const bool chosen = std::find(keys.begin(), keys.end(), field.name) != keys.end();
            auto* item = new QListWidgetItem(q(field.name) + " (" + q(field.type) + ")", list);
            item->setData(Qt::UserRole, q(field.name));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
            if (chosen) item->setIcon(IconFont::icon("vpn_key", QColor("#FFB300"), 16));
        }
        layout->addWidget(list);
        if (!keys.empty()) {
            QStringList names;
            for (const std::string& key : keys) names << q(key);
            auto* chips = new QLabel(names.join("  \u2022  "));
            chips->setObjectName("keyChips");
            chips->setStyleSheet("color: #555; font-size: 12px;");
            layout->addWidget(chips);
        }
        // Connected last, because setCheckState() and setIcon() emit itemChanged as well. This
        // slot toggles without comparing, so a signal during the build would turn a chosen key
        // off.
        connect(list, &QListWidget::itemChanged, this, [this, side](QListWidgetItem* item) {
            state_.toggleKey(side, item->data(Qt::UserRole).toString().toStdString());
            // A key affects its icon, the line of names, both red borders and the mismatch text,
            // so everything is drawn again, after the list has finished its signal.
            QMetaObject::invokeMethod(this, [this] { rebuildColumns(); }, Qt::QueuedConnection);
        });
        return box;
    }

    // A reference, so the opening has to outlive the view; save() still uses it.
    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    JoinTableEditorState state_;
    // True gives the join conditions section and the words Left and Right; false gives key lists
    // and the words Primary and Secondary.
    bool own_ = true;
    // This and the next three are null while no form is built. With a form, section_ is set only
    // in own mode and mismatch_ only outside it, so their users test them first.
    JoinKeysSqlSection* section_ = nullptr;
    QLabel* mismatch_ = nullptr;
    QWidget* columnsHost_ = nullptr;
    QHBoxLayout* columns_ = nullptr;
    // Shares ownership of the pick for as long as the view lives. pick_ points to the same object,
    // and its being null is how the code tells that a connected task is edited.
    std::shared_ptr<JoinTableManualPick> pickHolder_;
    JoinTableManualPick* pick_ = nullptr;
    std::string manualLeft_;
    std::string manualRight_;
    bool loading_ = false;
    // Holds a value only from a failed load until the next one starts.
    std::optional<std::string> loadError_;
    int loadGeneration_ = 0;
    QVBoxLayout* pickLayout_ = nullptr;
    QVBoxLayout* formLayout_ = nullptr;
    QLineEdit* output_ = nullptr;
};

}  // namespace

// Builds the frame around the view and returns it without showing it. The view comes before the
// actions, since its manual() and hasInputs() decide which buttons the frame gets.
QDialog* openJoinTableEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(),
                                  {TaskType::joinTable, q(task.name), opening.ownMode() ? 960 : 850, 0.85});
    auto* view = new JoinTableView(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    // A manual pick has no task actions, and its save button runs the join instead, through the
    // same saveRequested signal.
    if (view->manual()) {
        frame->setActions({});
        frame->setSaveLabel("Run");
    } else {
        frame->setActions(opening.actions(DeleteKind::confirm, view->hasInputs()));
    }
    // With an input missing there is nothing to save, so only a Close button remains. A manual
    // pick counts as having inputs even before its fields are loaded, so it keeps Run.
    if (!view->hasInputs()) {
        frame->saveButton()->hide();
        frame->cancelButton()->setText("Close");
    }
    // The view is the connection's context, so the slot cannot run once the view is gone.
    QObject::connect(frame, &EditorFrame::saveRequested, view, [view] { view->save(); });
    return frame;
}

}  // namespace fernhollow::ui
