#include "ui/runs/command_log_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/command_log_entry_format.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/runs/run_message.h"
#include "ui/runs/save_script_dialog.h"
#include "ui/shell/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QLabel* iconLabel(const QString& name, ColorRole role, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(name, Theme::instance().color(role), size, parent->devicePixelRatioF()));
    return label;
}

struct SaveOutcome {
    bool saved = false;
    std::optional<std::pair<UserMessageKind, std::string>> message;
};

}  // namespace

CommandLogDialog::CommandLogDialog(DatabaseWorker& worker, CommandLogDialogData data,
                                   std::optional<std::string> projectPath, CommandLogCallbacks callbacks,
                                   QWidget* parent)
    : QDialog(parent), worker_(worker), projectPath_(std::move(projectPath)), callbacks_(std::move(callbacks)),
      model_(new CommandLogTableModel(this)) {
    setObjectName("commandLogDialog");
    setWindowTitle(CommandLogDialogData::kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* header = new QHBoxLayout();
    header->addWidget(iconLabel("history", ColorRole::primary, 24, this));
    auto* title = new QLabel(CommandLogDialogData::kTitle, this);
    QFont titleFont = Theme::font(TextStyle::titleLarge);
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* count = new QLabel(QString::fromStdString(CommandLogDialogData::entriesLabel(data.entries.size())), this);
    count->setObjectName("commandLogCount");
    header->addWidget(count);
    auto* close = new QToolButton(this);
    close->setObjectName("commandLogClose");
    close->setIcon(IconFont::icon("close", Theme::instance().color(ColorRole::onSurface), 20));
    close->setToolTip("Close");
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    model_->setEntries(std::move(data.entries));
    if (model_->rowCount() == 0) {
        layout->addStretch(1);
        layout->addWidget(iconLabel("inbox", ColorRole::onSurfaceVariant, 64, this), 0, Qt::AlignHCenter);
        auto* empty = new QLabel(CommandLogDialogData::kEmptyTitle, this);
        empty->setObjectName("commandLogEmpty");
        QFont emptyFont = Theme::font(TextStyle::titleMedium);
        emptyFont.setPointSize(16);
        emptyFont.setBold(true);
        empty->setFont(emptyFont);
        layout->addWidget(empty, 0, Qt::AlignHCenter);
        auto* help = new QLabel(QString::fromUtf8(CommandLogDialogData::kEmptyHelp), this);
        help->setAlignment(Qt::AlignCenter);
        layout->addWidget(help, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    } else {
        auto* tools = new QHBoxLayout();
        tickAll_ = new QCheckBox("Select all shown", this);
        tickAll_->setObjectName("commandLogTickAll");
        tickAll_->setTristate(true);
        connect(tickAll_, &QCheckBox::clicked, this,
                [this] { model_->tickAll(model_->allTickedState() == Qt::Unchecked); });
        tools->addWidget(tickAll_);
        tools->addStretch(1);
        layout->addLayout(tools);

        table_ = new QTableView(this);
        table_->setObjectName("commandLogTable");
        table_->setModel(model_);
        table_->setSelectionBehavior(QAbstractItemView::SelectRows);
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        table_->setWordWrap(true);
        table_->setTextElideMode(Qt::ElideRight);
        table_->verticalHeader()->hide();
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_->verticalHeader()->setDefaultSectionSize(56);
        table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table_->setShowGrid(false);
        table_->setContextMenuPolicy(Qt::CustomContextMenu);
        const int widths[] = {40, 52, 150, 220, 100, 900, 200};
        for (int column = 0; column < CommandLogTableModel::columnCount_; ++column)
            table_->setColumnWidth(column, widths[column]);
        table_->horizontalHeader()->setStretchLastSection(true);
        connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
            if (index.column() == CommandLogTableModel::edit) editRow(index.row());
        });
        connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const QModelIndex index = table_->indexAt(at);
            if (!index.isValid()) return;
            table_->selectRow(index.row());
            QMenu menu(this);
            menu.addAction("Copy SQL", this, &CommandLogDialog::copyCurrent);
            auto* run = menu.addAction("Edit/Run this SQL entry", this, [this, row = index.row()] { editRow(row); });
            run->setEnabled(!commandText(index.row()).trimmed().isEmpty());
            menu.exec(table_->viewport()->mapToGlobal(at));
        });
        layout->addWidget(table_, 1);

        auto* footer = new QFrame(this);
        footer->setObjectName("commandLogFooter");
        QColor tint = Theme::instance().color(ColorRole::primary);
        tint.setAlphaF(0.06);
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
        connect(save_, &QPushButton::clicked, this, &CommandLogDialog::saveSelection);
        footerLayout->addWidget(save_);
        layout->addWidget(footer);
        connect(model_, &CommandLogTableModel::tickedChanged, this, &CommandLogDialog::updateFooter);
        updateFooter();
        table_->scrollToTop();  // the newest entries are the first rows
    }
    connect(this, &QDialog::finished, this, [this](int) {
        if (callbacks_.setViewMode) callbacks_.setViewMode(UiViewMode::ViewFlow);
    });
    placeOverWorkspace();
}

void CommandLogDialog::placeOverWorkspace() {
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host) {
        resize(1200, 700);
        return;
    }
    // Beside the sidebar, below the menu bar, above the status bar.
    const QRect frame = host->geometry();
    setGeometry(frame.x() + 180, frame.y() + 108, std::max(600, frame.width() - 180), std::max(400, frame.height() - 152));
}

void CommandLogDialog::updateFooter() {
    const auto count = model_->ticked().size();
    selected_->setText(QString::fromStdString(CommandLogDialogData::selectedLabel(count)));
    save_->setEnabled(count > 0);
    tickAll_->setCheckState(model_->allTickedState());
}

QString CommandLogDialog::commandText(int row) const {
    return model_->index(row, CommandLogTableModel::command).data(CommandLogTableModel::kCommandRole).toString();
}

void CommandLogDialog::copyCurrent() {
    if (!table_ || !table_->currentIndex().isValid()) return;
    QApplication::clipboard()->setText(commandText(table_->currentIndex().row()));
}

void CommandLogDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copyCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CommandLogDialog::editRow(int row) {
    const QString sql = commandText(row).trimmed();
    if (sql.isEmpty()) return;
    ManualSqlRunner::showDialog(worker_, this, ManualSqlContext{projectPath_, std::nullopt, callbacks_.afterExecution}, sql);
}

void CommandLogDialog::saveSelection() {
    if (model_->ticked().empty() || !projectPath_) return;
    const std::string body = CommandLogDialogData::scriptBody(model_->entries(), model_->ticked());
    if (QString::fromStdString(body).trimmed().isEmpty()) return;
    const QString footer = QString::number(QString::fromStdString(body).trimmed().size()) + " characters";
    auto* ask = new SaveScriptDialog({"Save As SQL Script", {}, "Description (optional)", footer}, this);
    QPointer<CommandLogDialog> self(this);
    connect(ask, &QDialog::accepted, this, [this, ask, body, self] {
        const std::string name = ask->name().toStdString();
        const std::string description = ask->description().toStdString();
        const std::string path = *projectPath_;
        worker_.post<SaveOutcome>(
            [body, name, description, path](DuckDbManager&) {
                SaveOutcome outcome;
                outcome.saved = CommandLogViewer::promptSaveNewSqlScript(
                    body, name, description, path, {},
                    [&outcome](UserMessageKind kind, const std::string& text) { outcome.message = {kind, text}; });
                return outcome;
            },
            this, [self](SaveOutcome outcome) {
                if (!self) return;
                if (outcome.saved && self->callbacks_.metadataReload) self->callbacks_.metadataReload();
                QWidget* where = self->parentWidget() ? self->parentWidget() : self.data();
                if (outcome.message)
                    showRunMessage(where, outcome.message->first, QString::fromStdString(outcome.message->second),
                                     outcome.message->first == UserMessageKind::error ? 5000 : 3000);
                if (outcome.saved) self->accept();
            });
    });
    ask->open();
}

void CommandLogDialog::show(DatabaseWorker& worker, QWidget* parent, std::optional<std::string> projectPath,
                            CommandLogCallbacks callbacks, std::function<void(CommandLogDialog*)> opened) {
    if (callbacks.setViewMode) callbacks.setViewMode(UiViewMode::ViewLog);
    QPointer<QWidget> guard(parent);
    auto* workerPtr = &worker;
    worker.post<CommandLogDialogData>(
        [projectPath](DuckDbManager& manager) { return CommandLogDialogData::load(manager, projectPath); }, parent,
        [guard, workerPtr, projectPath, callbacks, opened](CommandLogDialogData data) {
            if (!guard) return;
            using State = CommandLogDialogData::State;
            switch (data.state) {
                case State::noProject:
                    showRunMessage(guard, UserMessageKind::warning, QString::fromUtf8(CommandLogDialogData::kNoProject),
                                     4000);
                    if (callbacks.setViewMode) callbacks.setViewMode(UiViewMode::ViewFlow);
                    return;
                case State::noTable: {
                    auto* box = new QMessageBox(QMessageBox::Information, CommandLogDialogData::kNoTableTitle,
                                                CommandLogDialogData::kNoTableText, QMessageBox::Ok, guard);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                    return;
                }
                case State::queryFailed:
                    showRunMessage(guard, UserMessageKind::error, QString::fromStdString(data.message), 5000);
                    return;
                case State::loaded:
                    break;
            }
            auto* dialog = new CommandLogDialog(*workerPtr, std::move(data), projectPath, callbacks, guard);
            dialog->open();
            if (opened) opened(dialog);
        },
        [guard](const DatabaseError& error) {
            if (guard)
                showRunMessage(guard, UserMessageKind::error,
                                 QString::fromStdString("Error loading command log: " + error.message), 5000);
        });
}

}  // namespace fernhollow::ui
