/*
 * Lists the variables of the DuckDB session, to insert one into a text field or to view, copy and
 * reset them. Each listing comes from one query run through the database worker, and its answer
 * arrives later in a callback that updates the widgets. The key filter on a field opens the insert
 * picker, which emits the chosen name in double braces. The variables dialog is opened with rows
 * already read; its reset job reads them again before and after the resets and redraws the body
 * from the result.
 */
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/formula/text_field_access.h"
#include "ui/shell/busy_spinner.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/formula/layout_rows.h"

namespace fernhollow::ui {

namespace {


// The one query behind the picker, the dialog's opener and the reset job. The first two pass it to
// postRead as the job itself; the reset job calls it from inside its own.
DbRows readVariables(DuckDbManager& manager) { return manager.query("SELECT * FROM duckdb_variables()"); }

}  // namespace

DuckDbVariableInsertPicker::DuckDbVariableInsertPicker(DatabaseWorker& database, QWidget* parent)
    : QDialog(parent) {
    setObjectName("duckDbVariableInsertPicker");
    setWindowTitle("Insert variable");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(480, 440);
    auto* layout = new QVBoxLayout(this);
    search_ = new QLineEdit;
    search_->setObjectName("variableSearch");
    search_->setPlaceholderText("Search\u2026");
    layout->addWidget(search_);
    list_ = new QListWidget;
    list_->setObjectName("variableList");
    layout->addWidget(list_, 1);
    message_ = new QLabel;
    message_->setObjectName("variableMessage");
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_, 1);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(search_, &QLineEdit::textChanged, this, &DuckDbVariableInsertPicker::rebuild);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pickRow(list_->row(item)); });
    search_->setFocus();
    // Draws once before any rows have arrived, so the dialog can be shown while the read is under
    // way. Both callbacks below clear loading_ before they rebuild, because rebuild tests it first
    // and would otherwise go on showing the loading text.
    rebuild();
    database.postRead<DbRows>(readVariables, this,
        [this](DbRows rows) {
            entries_ = session_variables::pickerEntries(rows);
            loading_ = false;
            rebuild();
        },
        [this](const DatabaseError& error) {
            // The error is kept rather than shown at once: rebuild turns it into the message that
            // replaces the list.
            error_ = q(error.message);
            loading_ = false;
            rebuild();
        });
}

// Fills shown_ and list_ in step, so that row n of the list is shown_[n]; pickRow relies on this.
// An entry must be added to both or to neither.
void DuckDbVariableInsertPicker::rebuild() {
    list_->clear();
    shown_.clear();
    const std::string query = config_text::toLower(search_->text().trimmed().toStdString());
    for (const auto& entry : entries_) {
        // The search ignores case and looks in the name, type and value. With "AVG" typed the
        // query is "avg", which hits a variable named vAvg as well as one whose value contains
        // "avg". An empty query lets every entry through.
        const bool hit = query.empty() || config_text::contains(config_text::toLower(entry.name), query) ||
                         config_text::contains(config_text::toLower(entry.type), query) ||
                         config_text::contains(config_text::toLower(entry.value), query);
        if (!hit) continue;
        shown_.push_back(entry);
        const std::string subtitle = session_variables::pickerSubtitle(entry);
        list_->addItem(q(entry.name) + (subtitle.empty() ? QString() : "\n" + q(subtitle)));
    }
    QString message;
    // The order matters: while loading or after an error entries_ is empty too, and testing that
    // first would wrongly report a session without variables.
    if (loading_) {
        message = "Loading\u2026";
    } else if (!error_.isEmpty()) {
        message = "Could not load variables:\n" + error_;
        message_->setStyleSheet(QString("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    } else if (entries_.empty()) {
        message = "No variables in this session (duckdb_variables() is empty).";
    } else if (shown_.empty()) {
        message = query.empty() ? "No variables." : "No matches.";
    }
    // After a failed read there is nothing to filter, so the search goes as well. The list and the
    // message take turns in the same space: an empty message means the list is shown.
    search_->setVisible(error_.isEmpty());
    list_->setVisible(message.isEmpty());
    message_->setVisible(!message.isEmpty());
    message_->setText(message);
}

void DuckDbVariableInsertPicker::pickRow(int row) {
    // QListWidget::row gives -1 for an item it does not hold, so the index is checked at both ends
    // before it is used.
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    // The braces are part of what is inserted: choosing run_date emits {{run_date}}.
    emit picked("{{" + q(shown_[static_cast<std::size_t>(row)].name) + "}}");
    accept();
}

// The scope is a child of the field it watches and is destroyed with it, so the caller need not
// keep it. The project path is trimmed here, which makes a blank path count as no project in
// open().
DuckDbVariableF2Scope::DuckDbVariableF2Scope(QWidget* field, DatabaseWorker* database, std::string projectPath)
    : QObject(field), field_(field), database_(database), projectPath_(config_text::trim(projectPath)) {
    field->installEventFilter(this);
}

void DuckDbVariableF2Scope::open() {
    if (projectPath_.empty() || !database_) return;
    auto* picker = new DuckDbVariableInsertPicker(*database_, field_->window());
    // The picker stays open after this function returns. The guarded pointer becomes null if the
    // field is destroyed in the meantime, and the insertion is then skipped.
    QPointer<QWidget> field = field_;
    connect(picker, &DuckDbVariableInsertPicker::picked, this, [field](const QString& text) {
        if (field && !text.isEmpty()) insertAtCursor(TextFieldAccess(field), text);
    });
    picker->open();
}

// Returning true swallows the key before the field sees it; returning false lets the field handle
// it as usual. Only key presses on the watched field are examined.
bool DuckDbVariableF2Scope::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A key held down sends repeated presses. They are passed on to the field so that holding F2
    // does not open one picker after another.
    if (key->isAutoRepeat()) return false;
    if (key->key() == Qt::Key_F2) {
        open();
        return true;
    }
    // The second way to open the picker, next to F2. When the helper reports that the key
    // completed its trigger, the key is swallowed here and the picker opens.
    if (consumeOpeningVariableBraceTrigger(TextFieldAccess(field_), key)) {
        open();
        return true;
    }
    return false;
}

DuckDbVariablesDialog::DuckDbVariablesDialog(DatabaseWorker& database, std::string projectPath,
                                             std::vector<session_variables::DisplayRow> rows, Options options,
                                             QWidget* parent)
    : QDialog(parent), database_(database), projectPath_(std::move(projectPath)), rows_(std::move(rows)),
      options_(std::move(options)) {
    setAttribute(Qt::WA_DeleteOnClose);
    bool anyMatch = false;
    // Decides the starting view. With preferFeaturedOnly and at least one row that matches a
    // featured name, the dialog starts filtered under the title for this run. If no row matches,
    // or no names were given, showAll_ is true and the full list appears.
    for (const auto& row : rows_) anyMatch = anyMatch || session_variables::matchesFeatured(row.name, options_.featured);
    const bool featuredShown = options_.preferFeaturedOnly && !options_.featured.empty() && anyMatch;
    showAll_ = options_.featured.empty() || !featuredShown;
    auto* layout = beginDialog(this, "duckDbVariablesDialog", featuredShown ? "Variables from this run" : "System variables");
    resize(768, 560);  // 720 inside the frame's margins: the table's columns fit without a sideways scroll
    if (!options_.featured.empty()) {
        QStringList names;
        for (const auto& name : options_.featured) names << q(name);
        // At most six names are spelled out. With eight names the line shows the first six and
        // ends in "(+2 more)".
        QString line = names.mid(0, 6).join(", ");
        if (names.size() > 6) line += " \u2026 (+" + QString::number(names.size() - 6) + " more)";
        auto* featured = new QLabel(line);
        featured->setObjectName("featuredVariableNames");
        featured->setStyleSheet("font-size: 12px;");
        layout->addWidget(featured);
        // Explains why the full list appears although a filtered one was asked for. With no rows
        // at all it is left out, since rebuild then shows its own text for an empty session.
        if (options_.preferFeaturedOnly && !anyMatch && !rows_.empty()) {
            auto* notice = new QLabel("Could not find any of the expected variable names in duckdb_variables() (they may "
                                      "use a different spelling). Showing the full session list instead.");
            notice->setObjectName("fallbackNotice");
            notice->setWordWrap(true);
            notice->setFrameShape(QFrame::StyledPanel);
            layout->addWidget(notice);
        }
        if (!options_.contextHint.isEmpty()) layout->addWidget(new QLabel(options_.contextHint));
    }
    // The changing part has a layout of its own, so rebuild can clear it without touching the
    // lines above or the buttons below.
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    auto* actions = new QHBoxLayout;
    deleteAll_ = new QPushButton(IconFont::icon("delete", Theme::instance().color(ColorRole::error), 18), "Delete all");
    deleteAll_->setObjectName("deleteAllVariables");
    // Red text on the surface, outlined in red: the theme's filled blue would put red on blue.
    const QString red = Theme::css(Theme::instance().color(ColorRole::error));
    deleteAll_->setStyleSheet(QString("QPushButton#deleteAllVariables { color: %1; background: %2; border: 1px solid %1; "
                                      "border-radius: 6px; padding: 6px 14px; }"
                                      "QPushButton#deleteAllVariables:disabled { color: %3; border-color: %3; }")
                                  .arg(red, Theme::css(Theme::instance().color(ColorRole::surface)),
                                       Theme::css(Theme::instance().color(ColorRole::outline))));
    close_ = new QPushButton("Close");
    close_->setObjectName("closeVariables");
    actions->addWidget(deleteAll_);
    actions->addStretch(1);
    actions->addWidget(close_);
    layout->addLayout(actions);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(deleteAll_, &QPushButton::clicked, this, [this] {
        auto* ask = new QMessageBox(QMessageBox::NoIcon, "Delete all session variables?",
                                    "This runs RESET VARIABLE for each variable listed in this dialog (plain session "
                                    "names only; flow names like vAvg.Task002 are left unchanged). This cannot be undone.",
                                    QMessageBox::NoButton, this);
        ask->setObjectName("deleteAllQuestion");
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->addButton("Cancel", QMessageBox::RejectRole);
        QPushButton* yes = ask->addButton("Delete all", QMessageBox::DestructiveRole);
        // The question is opened without blocking, so its answer comes through this signal. Only
        // the button kept in yes starts the reset; other ways out of the question do nothing.
        connect(ask, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton* clicked) {
            if (clicked == yes) resetAll();
        });
        ask->open();
    });
    // This first rebuild calls setBusy before outside_ is installed on the next line, which is why
    // setBusy tests that pointer.
    rebuild();
    outside_ = OutsideClickCloser::install(this, size());
}

void DuckDbVariablesDialog::setBusy(bool busy) {
    // Depends on rows_ as well as on the flag, so it has to be called again after rows_ changes;
    // rebuild does so.
    deleteAll_->setEnabled(!busy && !rows_.empty());
    close_->setEnabled(!busy);
    // Busy, it stays open whichever way it is asked to close.
    if (outside_) outside_->setEnabled(!busy);
}

// Locks the dialog, runs the resets as one worker job and takes the rows left over as the new
// contents. The job works on values of its own and touches no member of the dialog; rows_ and the
// widgets change only in the callbacks.
void DuckDbVariablesDialog::resetAll() {
    if (rows_.empty()) return;
    setBusy(true);
    database_.postRead<std::pair<std::vector<std::string>, DbRows>>(
        [](DuckDbManager& manager) {
            std::vector<std::string> failures;
            std::set<std::string> done;
            // The names are read afresh inside the job instead of being taken from rows_, so
            // variables set since the dialog was opened are included. plainRows decides which of
            // them are reset.
            for (const auto& row : session_variables::plainRows(readVariables(manager))) {
                // Names that differ only in case count as one variable: after Total, a row named
                // total is skipped.
                if (!done.insert(config_text::toLower(row.name)).second) continue;
                try {
                    manager.execute(session_variables::resetVariableSql(row.name));
                } catch (const std::exception& error) {
                    // A failed reset is noted and the loop goes on, so one bad variable does not
                    // keep the others from being reset.
                    failures.push_back(row.name + ": " + error.what());
                }
            }
            // Read again after the loop, so the dialog shows what is really left, including
            // variables whose reset failed.
            return std::make_pair(failures, readVariables(manager));
        },
        this,
        [this](std::pair<std::vector<std::string>, DbRows> result) {
            // Replaced before setBusy, which looks at rows_ to decide whether Delete all may be
            // enabled again.
            rows_ = session_variables::plainRows(result.second);
            setBusy(false);
            rebuild();
            if (!result.first.empty()) {
                QStringList first;
                // At most three failures are quoted. Five failures give three messages followed by
                // "(+2 more)".
                for (std::size_t i = 0; i < result.first.size() && i < 3; ++i) first << q(result.first[i]);
                QString text = "Some variables could not be reset: " + first.join("; ");
                if (result.first.size() > 3) text += " (+" + QString::number(result.first.size() - 3) + " more)";
                MessageBar::show(this, text, MessageBar::Kind::warning);
            }
        },
        [this](const DatabaseError& error) {
            // Here the job as a whole failed, so rows_ and the table stay as they were and only
            // the lock is lifted.
            setBusy(false);
            MessageBar::show(this, "Could not reset variables: " + q(error.message), MessageBar::Kind::error);
        });
}

// Draws the body anew from rows_, showAll_ and the options. table_ is set to null along with the
// clearing, so it does not point at the old table on the paths that return without making a new
// one.
void DuckDbVariablesDialog::rebuild() {
    clearLayoutRows(body_);
    table_ = nullptr;
    setBusy(false);
    if (rows_.empty()) {
        auto* none = new QLabel("No variables initiated during this session");
        none->setObjectName("noVariables");
        none->setAlignment(Qt::AlignCenter);
        body_->addWidget(none, 1);
        return;
    }
    // The run's rows when filtered and any match; every row otherwise (a reload may leave none).
    std::vector<const session_variables::DisplayRow*> shown;
    // shown holds pointers into rows_, so rows_ must not change before the table is filled. They
    // are not kept beyond this function.
    for (const auto& row : rows_) {
        if (!showAll_ && session_variables::matchesFeatured(row.name, options_.featured)) shown.push_back(&row);
    }
    if (showAll_ || shown.empty()) {
        shown.clear();
        for (const auto& row : rows_) shown.push_back(&row);
    }
    if (!options_.featured.empty()) {
        // The hint names the button only when there is one: every row may be from this run.
        const bool canExpand = !showAll_ && shown.size() < rows_.size();
        auto* hint = new QLabel(showAll_ ? "Variables from this run are highlighted."
                                : canExpand ? "Showing only variables from this run. Rows with a tinted background "
                                              "match the names below; open \"Show all session variables\" to see everything."
                                            : "Showing only variables from this run. Rows with a tinted background "
                                              "match the names below.");
        hint->setObjectName("variablesHint");
        hint->setWordWrap(true);
        body_->addWidget(hint);
        if (canExpand) {
            auto* expand = new QPushButton("Show all session variables");
            expand->setObjectName("showAllVariables");
            connect(expand, &QPushButton::clicked, this, [this] {
                showAll_ = true;
                // rebuild clears the body, this button included, so it is queued until the
                // button's click has been dealt with.
                QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
            });
            body_->addWidget(expand);
        }
    }
    if (shown.empty()) {
        auto* none = new QLabel("No variables match this filter");
        none->setObjectName("noMatchingVariables");
        none->setAlignment(Qt::AlignCenter);
        body_->addWidget(none, 1);
        return;
    }
    // The first shown row settles the columns for the whole table; the other rows are read with
    // the same keys.
    const session_variables::TableColumns columns = session_variables::tableColumns(*shown.front());
    table_ = new QTableWidget(static_cast<int>(shown.size()), static_cast<int>(columns.keys.size()));
    table_->setObjectName("variablesTable");
    QStringList headings;
    for (const auto& heading : columns.headings) headings << q(heading);
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->horizontalHeader()->setStretchLastSection(true);
    int flexTotal = 0;
    for (int flex : columns.flexes) flexTotal += flex;
    const int width = 700;  // the body's width inside the dialog, less the scroll bar
    // Shares the width by weight: weights of 3, 5 and 2 give 210, 350 and 140 pixels. Integer
    // division may lose a few pixels, which the stretched last column takes up.
    for (std::size_t c = 0; c < columns.flexes.size(); ++c)
        table_->setColumnWidth(static_cast<int>(c), width * columns.flexes[c] / flexTotal);
    const QColor tint = Theme::instance().color(ColorRole::primaryContainer);
    const QColor plain = Theme::instance().color(ColorRole::surface);
    const QColor ink = Theme::instance().color(ColorRole::onSurface);
    for (int r = 0; r < table_->rowCount(); ++r) {
        const auto& row = *shown[static_cast<std::size_t>(r)];
        const bool featured = session_variables::matchesFeatured(row.name, options_.featured);
        for (std::size_t c = 0; c < columns.keys.size(); ++c) {
            const bool isName = c == columns.nameColumn;
            const bool isValue = columns.valueColumn == c;
            const std::string raw = session_variables::cellText(row, columns.keys[c]);
            const QString text = q(c == 1 ? session_variables::formatValueWithThousandsSeparators(raw) : raw);
            auto* item = new QTableWidgetItem(text);
            // Keeps the text to be copied apart from the text shown, because the second column is
            // displayed with thousands separators that should not reach the clipboard.
            item->setData(Qt::UserRole, q(isName ? row.name : raw));
            if (featured) item->setBackground(tint);
            table_->setItem(r, static_cast<int>(c), item);
            // The cell: selectable text and, for a name or a value, its copy button.
            auto* cell = new QWidget;
            // The widget lies over the table item. It has to fill its own background, or the
            // item's text would show through behind the label; for the same reason the tint is set
            // here as well as on the item.
            cell->setAutoFillBackground(true);
            QPalette palette = cell->palette();
            palette.setColor(QPalette::Window, featured ? tint : plain);
            cell->setPalette(palette);
            auto* line = new QHBoxLayout(cell);
            line->setContentsMargins(6, 0, 2, 0);
            line->setSpacing(2);
            auto* label = new QLabel(text);
            label->setObjectName("variableCellText");
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            if (featured && isName) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
            }
            line->addWidget(label, 1);
            const QString copied = isName ? q(row.name) : q(raw);
            // An empty name or value gets no button, matching copyToClipboard, which ignores empty
            // text.
            if ((isName || isValue) && !copied.isEmpty()) {
                auto* copy = new QToolButton;
                copy->setObjectName(isName ? "copyVariableName" : "copyVariableValue");
                copy->setToolTip(isName ? "Copy variable name" : "Copy value");
                copy->setIcon(IconFont::icon("content_copy", ink, 16));
                copy->setAutoRaise(true);
                // The text is captured by value, since the row and its strings are gone or may
                // have been replaced by the time of the click.
                connect(copy, &QToolButton::clicked, this, [this, copied, isName] { copyToClipboard(copied, isName); });
                line->addWidget(copy);
            }
            table_->setCellWidget(r, static_cast<int>(c), cell);
        }
    }
    // A double click copies too, in the name and value columns only. The columns are captured by
    // value because the local ones end with this function; the connection ends with the table at
    // the next rebuild.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this, columns](int row, int column) {
        const auto at = static_cast<std::size_t>(column);
        QTableWidgetItem* item = table_->item(row, column);
        if (!item || (at != columns.nameColumn && columns.valueColumn != at)) return;
        copyToClipboard(item->data(Qt::UserRole).toString(), at == columns.nameColumn);
    });
    body_->addWidget(table_, 1);
}

void DuckDbVariablesDialog::copyToClipboard(const QString& text, bool variableName) {
    // Leaves the clipboard's present content alone when there is nothing to copy.
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text);
    MessageBar::show(this, variableName ? QStringLiteral("Copied variable name") : QStringLiteral("Copied value"),
                     MessageBar::Kind::success, 1000);
}

// Reads first and opens the dialog only when the rows have arrived, so a failed read ends in
// onError without a dialog. An empty project path does nothing and reports nothing.
void showDuckDbVariablesDialog(QWidget* parent, DatabaseWorker& database, const std::string& projectPath,
                               DuckDbVariablesDialog::Options options, std::function<void(const QString&)> onError) {
    if (projectPath.empty()) return;
    // The parent may be destroyed while the read is running; the callback then finds null and
    // opens nothing. The worker is captured by reference and must outlive the callback and the
    // dialog, which keeps using it for resets.
    QPointer<QWidget> owner = parent;
    database.postRead<DbRows>(readVariables, parent,
        [owner, &database, projectPath, options](DbRows rows) {
            if (!owner) return;
            auto* dialog = new DuckDbVariablesDialog(database, projectPath, session_variables::plainRows(rows), options, owner);
            dialog->open();
        },
        [onError](const DatabaseError& error) {
            if (onError) onError("Could not load variables: " + q(error.message));
        });
}

// Connects the shell command to the dialog. The handler refers to the window, so the window must
// outlive it.
void installDisplayVariablesCommand(MainWindow& window) {
    window.actions().setHandler(ShellCommand::displayVariables, [&window] {
        const auto& state = window.pageState();
        if (state.mode() != AppMode::Fernhollow) return;
        // A missing project path becomes an empty string, on which the function returns at once.
        // The default options name no featured variables, so this way in shows the full list under
        // the title "System variables".
        showDuckDbVariablesDialog(&window, window.databaseWorker(), state.projectDbPath().value_or(""), {},
                                  [&window](const QString& message) { MessageBar::show(&window, message, MessageBar::Kind::error); });
    });
}

}  // namespace fernhollow::ui
