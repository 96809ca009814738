/*
 * Builds a dialog that moves table names between two lists and reports when the user wants to run.
 * Buttons and double clicks both end in add and remove, which move the list item itself, so an
 * entry sits in one list at a time. The lists and the name field are the only state: appendOrder
 * and outputName read them afresh on each call. Run only emits runRequested, so the dialog stays
 * open until someone closes it.
 */
#include "ui/viewer/adhoc_append_dialog.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/table_viewer/view_tables_adhoc.h"
#include "ui/editors/task_edit_popup_header.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui {
namespace {

// Puts a bold heading, the list and its button in one box. The list alone has a stretch factor, so
// it takes the spare height. Adding the list and button to the box's layout makes the box their
// parent.
QWidget* column(const QString& heading, QListWidget* list, QPushButton* action, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(heading, box);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(list, 1);
    layout->addWidget(action);
    return box;
}

}  // namespace

AdhocAppendDialog::AdhocAppendDialog(const std::vector<std::string>& tables, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("adhocAppendDialog"));
    setWindowTitle(QStringLiteral("Append tables"));
    // Closing the dialog also deletes it, so the order and the output name have to be read before
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TaskEditPopupHeader(TaskType::append, QStringLiteral("Append tables"), this));
    available_ = new QListWidget(this);
    available_->setObjectName(QStringLiteral("appendAvailable"));
    for (const auto& name : ViewTablesAdhoc::sortedTableNames(tables)) available_->addItem(QString::fromStdString(name));
    order_ = new QListWidget(this);
    order_->setObjectName(QStringLiteral("appendOrder"));
    // Dragging moves rows inside this list only, and the resulting row order is what appendOrder
    // returns.
    order_->setDragDropMode(QAbstractItemView::InternalMove);
    auto* addButton = new QPushButton(QStringLiteral("Add to append order"), this);
    addButton->setObjectName(QStringLiteral("appendAdd"));
    auto* removeButton = new QPushButton(QStringLiteral("Remove from append order"), this);
    removeButton->setObjectName(QStringLiteral("appendRemove"));
    // With no row selected currentRow() is -1, which add and remove turn away, so the buttons need
    // no enabling or disabling.
    connect(addButton, &QPushButton::clicked, this, [this] { add(available_->currentRow()); });
    connect(removeButton, &QPushButton::clicked, this, [this] { remove(order_->currentRow()); });
    connect(available_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { add(available_->row(item)); });
    connect(order_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { remove(order_->row(item)); });
    auto* lists = new QHBoxLayout;
    lists->addWidget(column(QStringLiteral("Available Tables"), available_, addButton, this), 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    lists->addWidget(line);
    lists->addWidget(column(QStringLiteral("Append Order"), order_, removeButton, this), 1);
    layout->addLayout(lists, 1);
    layout->addSpacing(12);
    auto* form = new QFormLayout;
    output_ = new QLineEdit(QStringLiteral("appended_result"), this);
    output_->setObjectName(QStringLiteral("adhocOutputName"));
    form->addRow(QStringLiteral("Output table name"), output_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    run_ = new QPushButton(QStringLiteral("Run"), this);
    run_->setObjectName(QStringLiteral("adhocRun"));
    buttons->addWidget(cancel);
    buttons->addWidget(run_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(run_, &QPushButton::clicked, this, [this] {
        // Checked before the name, so with one table and a blank name the user sees the message
        // about tables.
        if (order_->count() < 2) {
            MessageBar::show(parentWidget() ? parentWidget()->window() : this,
                             QStringLiteral("Move at least two tables to the right (append order)"),
                             MessageBar::Kind::warning, 4000);
            return;
        }
        if (!outputName().empty()) emit runRequested();
    });
    resize(560, 460);
}

void AdhocAppendDialog::add(int availableRow) {
    if (availableRow < 0 || availableRow >= available_->count()) return;
    // takeItem gives up ownership of the item and addItem takes it over, so nothing is copied or
    // left to delete. With A, B, C available, add(1) leaves A, C and puts B last in the order; B's
    // old row number now means C.
    order_->addItem(available_->takeItem(availableRow));
}

// A removed table goes to the end of the available list, which is not sorted again.
void AdhocAppendDialog::remove(int orderRow) {
    if (orderRow < 0 || orderRow >= order_->count()) return;
    available_->addItem(order_->takeItem(orderRow));
}

std::vector<std::string> AdhocAppendDialog::appendOrder() const {
    std::vector<std::string> names;
    for (int i = 0; i < order_->count(); ++i) names.push_back(order_->item(i)->text().toStdString());
    return names;
}

// Spaces around the name are dropped, so a name of spaces only comes back empty and Run emits
// nothing.
std::string AdhocAppendDialog::outputName() const { return output_->text().trimmed().toStdString(); }

}  // namespace fernhollow::ui
