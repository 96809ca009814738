/*
 * Builds the command log widget and carries log text into a new script. Ticks live in the model: a
 * click on the box or on a cell changes them there, and the model's signals lead back to
 * updateFooter(), which sets the count, the save button and the box from the model. The panel runs
 * and saves nothing itself; it emits editRequested and saveRequested. The free functions build a
 * title row and an empty page, and saveCommandLogScript() goes from a name dialog through the
 * database thread back to a message on screen.
 */
#include "ui/runs/command_log_panel.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/duckdb/command_log_entry_format.h"
#include "core/run_control/command_log_dialog_data.h"
#include "ui/runs/command_log_command_cell.h"
#include "ui/runs/command_log_hover_overlay.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/run_message.h"
#include "ui/runs/save_script_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/shell/tour_hooks.h"

namespace fernhollow::ui {
namespace {

// Brings the result of a save from the database thread to the GUI thread, where its message can be
// shown; `message` stays empty when the save reported nothing.
struct SaveOutcome {
    bool saved = false;
    std::optional<std::pair<UserMessageKind, std::string>> message;
};

}  // namespace

CommandLogPanel::CommandLogPanel(const std::vector<int>& widths, QWidget* parent)
    : QWidget(parent), model_(new CommandLogTableModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* tools = new QHBoxLayout();
    tickAll_ = new QCheckBox("Select all shown", this);
    tickAll_->setObjectName("commandLogTickAll");
    tickAll_->setTristate(true);
    // Uses clicked, which setCheckState() does not emit, so updateFooter() cannot set this off
    // again. The choice comes from the model, because Qt has already moved the box to its next
    // state by now: with 2 of 5 rows ticked the state is partial, so a click clears those 2, and
    // the next click ticks all 5.
    connect(tickAll_, &QCheckBox::clicked, this, [this] { model_->tickAll(model_->allTickedState() == Qt::Unchecked); });
    tools->addWidget(tickAll_);
    tools->addStretch(1);
    layout->addLayout(tools);

    tableArea_ = new QWidget(this);
    auto* areaLayout = new QHBoxLayout(tableArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    table_ = new QTableView(tableArea_);
    table_->setObjectName("commandLogTable");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Three lines of the command, whole: a row no taller would cut the third through its middle.
    table_->verticalHeader()->setDefaultSectionSize(std::max(56, CommandLogCommandDelegate::rowHeightForThreeLines()));
    commandCell_ = new CommandLogCommandDelegate(table_);
    table_->setItemDelegateForColumn(CommandLogTableModel::command, commandCell_);
    table_->horizontalHeader()->setFixedHeight(48);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setShowGrid(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A short `widths` leaves the remaining columns at their default, and surplus entries are
    // ignored. A width of 40 under a title that needs 90 becomes 90.
    for (int column = 0; column < CommandLogTableModel::columnCount_ && column < static_cast<int>(widths.size()); ++column)
        // Never narrower than the column's title ("Status / Error" was cut).
        table_->setColumnWidth(column, std::max(widths[static_cast<std::size_t>(column)],
                                                table_->horizontalHeader()->sectionSizeHint(column)));
    // The command takes what the other columns leave, so Status at the right stays in view.
    table_->horizontalHeader()->setStretchLastSection(false);
    // In Stretch mode the header sets this width itself, so the command's entry in `widths` does
    // not decide it.
    table_->horizontalHeader()->setSectionResizeMode(CommandLogTableModel::command, QHeaderView::Stretch);
    table_->installEventFilter(this);
    hover_ = new CommandLogHoverOverlay(table_, CommandLogTableModel::command, [this](int row) {
        // Whole over the cell when it has more than the cell shows: more lines, or a line cut at its end.
        const QString text = commandText(row);
        const bool cut = commandCell_->shownLines(model_->index(row, CommandLogTableModel::command),
                                                  table_->columnWidth(CommandLogTableModel::command))
                             .cut;
        return CommandLogViewer::isExpandable(text.toStdString()) || cut ? text : QString();
    });
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == CommandLogTableModel::edit) emit editRequested(index.row());
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = table_->indexAt(at);
        if (!index.isValid()) return;
        // Makes the clicked row the current one, which is the row copyCurrent() reads.
        table_->selectRow(index.row());
        QMenu menu(this);
        menu.addAction("Copy SQL", this, &CommandLogPanel::copyCurrent);
        auto* run = menu.addAction("Edit/Run this SQL entry", this, [this, row = index.row()] { emit editRequested(row); });
        run->setEnabled(!commandText(index.row()).trimmed().isEmpty());
        // For a scroll area this signal gives its position in viewport coordinates, so indexAt()
        // takes it as it is and the viewport does the mapping. exec() returns after the menu
        // closes, so the menu can live on the stack.
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
    areaLayout->addWidget(table_, 1);
    layout->addWidget(tableArea_, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName("commandLogFooter");
    QColor tint = Theme::instance().color(ColorRole::primary);
    tint.setAlphaF(0.06);
    // The object name keeps the style on the footer: a QLabel is a QFrame too, so a plain QFrame
    // rule would also draw the border on the count label.
    footer->setStyleSheet(QString("QFrame#commandLogFooter { background: %1; border-top: 1px solid %2; }")
                              .arg(Theme::css(tint), Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    auto* footerLayout = new QHBoxLayout(footer);
    selected_ = new QLabel(footer);
    selected_->setObjectName("commandLogSelected");
    footerLayout->addWidget(selected_);
    footerLayout->addStretch(1);
    save_ = new QPushButton("Save As New SQL Script", footer);
    save_->setObjectName("commandLogSave");
    save_->setIcon(IconFont::icon("save", Theme::instance().color(ColorRole::primary), 18));
    connect(save_, &QPushButton::clicked, this, &CommandLogPanel::saveRequested);
    footerLayout->addWidget(save_);
    TourHooks::current().scriptFromLogButtonBuilt(save_);
    layout->addWidget(footer);
    connect(model_, &CommandLogTableModel::tickedChanged, this, &CommandLogPanel::updateFooter);
    // setEntries() resets the model without emitting tickedChanged, yet the box depends on which
    // rows are shown, so a reset must refresh it as well.
    connect(model_, &QAbstractItemModel::modelReset, this, &CommandLogPanel::updateFooter);
    updateFooter();
}

// Reads kCommandRole, which gives the stored text; the display role would give a preview of at
// most three lines. A row out of range yields an empty string.
QString CommandLogPanel::commandText(int row) const {
    return model_->index(row, CommandLogTableModel::command).data(CommandLogTableModel::kCommandRole).toString();
}

// The label and button count all ticked ids, while the box looks at the shown rows alone. If a and
// b are ticked and the table now shows just c, the count is 2, saving is enabled and the box is
// unchecked.
void CommandLogPanel::updateFooter() {
    const auto count = model_->ticked().size();
    selected_->setText(QString::fromStdString(CommandLogDialogData::selectedLabel(count)));
    save_->setEnabled(count > 0);
    tickAll_->setCheckState(model_->allTickedState());
}

void CommandLogPanel::copyCurrent() {
    if (!table_->currentIndex().isValid()) return;
    QApplication::clipboard()->setText(commandText(table_->currentIndex().row()));
}

// Takes Ctrl+C before the table does, since Qt's item views copy the display text of the current
// cell, which here may be a shortened command or another column. Returning true ends the key press
// here.
bool CommandLogPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copyCurrent();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// `parent` must not be null: its pixel ratio sets the resolution of the pixmap, once, when the
// label is made.
QLabel* commandLogIcon(const QString& name, ColorRole role, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(name, Theme::instance().color(role), size,
                                      parent->devicePixelRatioF()));
    return label;
}

void addCommandLogTitle(QHBoxLayout* header, QWidget* parent) {
    header->addWidget(commandLogIcon("history", ColorRole::primary, 24, parent));
    auto* title = new QLabel(CommandLogDialogData::kTitle, parent);
    QFont titleFont = Theme::font(TextStyle::titleLarge);
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    // Widgets the caller adds to the header after this are pushed to the right edge.
    header->addStretch(1);
}

QWidget* commandLogEmptyState(bool withHelp, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(commandLogIcon("inbox", ColorRole::onSurfaceVariant, 64, page), 0, Qt::AlignHCenter);
    auto* empty = new QLabel(CommandLogDialogData::kEmptyTitle, page);
    empty->setObjectName("commandLogEmpty");
    QFont emptyFont = Theme::font(TextStyle::titleMedium);
    emptyFont.setPointSize(16);
    emptyFont.setBold(true);
    empty->setFont(emptyFont);
    layout->addWidget(empty, 0, Qt::AlignHCenter);
    if (withHelp) {
        auto* help = new QLabel(QString::fromUtf8(CommandLogDialogData::kEmptyHelp), page);
        help->setAlignment(Qt::AlignCenter);
        layout->addWidget(help, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

// Returns before the user has answered. `done` may be empty; it gets false for a blank body and
// otherwise the result of the save, but it is not called when the dialog is cancelled or `parent`
// is gone by the time the save ends. `worker` is held by reference and must outlive the dialog.
void saveCommandLogScript(DatabaseWorker& worker, QWidget* parent, const std::string& body, const std::string& projectPath,
                          std::function<void(bool saved)> done) {
    // A blank body has nothing to name: say so before asking for a name.
    if (QString::fromStdString(body).trimmed().isEmpty()) {
        QWidget* where = parent->parentWidget() ? parent->parentWidget() : parent;
        showRunMessage(where, UserMessageKind::warning, QStringLiteral("Nothing to save"), 3000);
        if (done) done(false);
        return;
    }
    // Counts the trimmed text, though the body is saved untrimmed: "  SELECT 1" with a line break
    // after it shows 8 characters.
    const QString footer = QString::number(QString::fromStdString(body).trimmed().size()) + " characters";
    auto* ask = new SaveScriptDialog({"Save As SQL Script", {}, "Description (optional)", footer}, parent);
    QPointer<QWidget> guard(parent);
    QObject::connect(ask, &QDialog::accepted, parent, [&worker, ask, body, projectPath, guard, done] {
        // The fields are read here on the GUI thread, so the job below carries plain strings and
        // touches no widget.
        const std::string name = ask->name().toStdString();
        const std::string description = ask->description().toStdString();
        worker.post<SaveOutcome>(
            [body, name, description, projectPath](DuckDbManager&) {
                // This part runs on the database thread, so the message is kept in the outcome
                // instead of being shown; if several are reported, the last one stays.
                SaveOutcome outcome;
                outcome.saved = CommandLogViewer::promptSaveNewSqlScript(
                    body, name, description, projectPath, {},
                    [&outcome](UserMessageKind kind, const std::string& text) { outcome.message = {kind, text}; });
                return outcome;
            },
            guard, [guard, done](SaveOutcome outcome) {
                // The parent may have been closed while the save was running.
                if (!guard) return;
                QWidget* where = guard->parentWidget() ? guard->parentWidget() : guard.data();
                if (outcome.message)
                    showRunMessage(where, outcome.message->first, QString::fromStdString(outcome.message->second),
                                   outcome.message->first == UserMessageKind::error ? 5000 : 3000);
                if (outcome.saved) TourHooks::current().scriptSavedFromLog();
                if (done) done(outcome.saved);
            });
    });
    ask->open();
}

}  // namespace fernhollow::ui
