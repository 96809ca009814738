/*
 * Builds a dialog that shows one task as it is at the moment of opening. The constructor lays out
 * a title, a scrolling grid of name and value rows, the output fields and a Close button. Rows go
 * through addRow, which appends to the grid, so the order of the calls is the order on screen. The
 * fields come from fieldsArea, which gives either a table or a notice of the same height. The task
 * is read only during construction, so later changes to it do not show.
 */
#include "ui/page/task_properties_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/models/task_type.h"
#include "core/sql_executor/failure_text.h"
#include "core/table_viewer/task_data_table.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using namespace page_parts;

// Keeps what follows the first dot, so "TaskStatus.completed" gives "completed". Without a dot,
// find returns npos, npos + 1 wraps to 0, and the whole text is kept.
QString memberName(TaskStatus status) {
    const std::string text = toString(status);  // "TaskStatus.completed"
    return QString::fromStdString(text.substr(text.find('.') + 1));
}

void addRow(QGridLayout* grid, const QString& label, const QString& value) {
    // rowCount() lies past every row already filled, so each call adds its row below the earlier
    // ones.
    const int row = grid->rowCount();
    QLabel* name = textLabel(label + QStringLiteral(":"), TextStyle::bodyMedium, true);
    // At least 110, and never narrower than the name: a long value must not squeeze it.
    name->setMinimumWidth(std::max(110, name->sizeHint().width()));
    name->setWordWrap(false);
    QLabel* text = new QLabel(value);
    // The object name is the label without its spaces, so "Run Error" becomes "property_RunError".
    // Renaming a label therefore also changes the name by which its value can be found.
    text->setObjectName(QStringLiteral("property_") + QString(label).remove(' '));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long value wraps over several lines; the top alignment keeps the name beside the first of
    // them.
    grid->addWidget(name, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
}

// Both results have a fixed height of 300, so the dialog takes the same room with or without
// fields. The parent given here also owns the item model.
QWidget* fieldsArea(const AnalyticsTask& task, QWidget* parent) {
    const FieldList fields = task.getOutputFields();
    if (fields.empty()) {
        QLabel* none = textLabel(QStringLiteral("No field information available"), TextStyle::bodyMedium, false, parent);
        none->setObjectName(QStringLiteral("noFieldsLabel"));
        none->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(300);
        return none;
    }
    auto* model = new QStandardItemModel(static_cast<int>(fields.size()), 5, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Type"), QStringLiteral("Length"),
                                      QStringLiteral("Start Position"), QStringLiteral("Decimals")});
    for (int row = 0; row < static_cast<int>(fields.size()); ++row) {
        const AclField& field = fields[static_cast<std::size_t>(row)];
        // The cells must follow the order of the header labels above. An absent decimals value
        // shows as "N/A", while a value of 0 shows as "0".
        const QStringList cells{QString::fromStdString(field.name), QString::fromStdString(field.type),
                                QString::number(field.length), QString::number(field.startPosition),
                                field.decimals ? QString::number(*field.decimals) : QStringLiteral("N/A")};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QStandardItem(cells[column]);
            // Items are editable by default, and a double click would otherwise open an editor in
            // this read-only view.
            item->setEditable(false);
            model->setItem(row, column, item);
        }
    }
    auto* table = new QTableView(parent);
    table->setObjectName(QStringLiteral("fieldsTable"));
    // setModel does not take ownership, which is why the model was given a parent of its own.
    table->setModel(model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without an index sets the mode of all sections, so the stretch of the name column
    // has to come after it.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFixedHeight(300);
    return table;
}

}  // namespace

TaskPropertiesDialog::TaskPropertiesDialog(const AnalyticsTask& task, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("taskPropertiesDialog"));
    const QString title = QStringLiteral("Task Properties: ") + QString::fromStdString(task.name);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    layout->addWidget(textLabel(title, TextStyle::titleLarge, true, this));

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it and its rows.
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    addRow(grid, QStringLiteral("Type"), QString::fromStdString(task.type));
    addRow(grid, QStringLiteral("Status"), memberName(task.status));
    // Why the last run stopped here, once its message bar is gone.
    if (task.status == TaskStatus::failed && !task.runError.empty())
        addRow(grid, QStringLiteral("Run Error"), QString::fromStdString(readableRunFailure(task.runError)));
    // Shown only while the task counts as not processed, so this row and the "Run Error" row never
    // appear together.
    if (task.status == TaskStatus::notProcessed && task.outputNotKept)
        addRow(grid, QStringLiteral("Last Run"), QString::fromUtf8(TaskDataViewerHandler::kOutputNotKeptMessage));
    addRow(grid, QStringLiteral("Field Propagation"), QString::fromStdString(task.fieldPropagationStatus));
    // The counts are optional: a run that gave 0 records still gets its row, and only a missing
    // count leaves it out.
    if (task.inputRecordCount) addRow(grid, QStringLiteral("Records In"), QString::number(*task.inputRecordCount));
    if (task.outputRecordCount) addRow(grid, QStringLiteral("Records Out"), QString::number(*task.outputRecordCount));
    if (!task.inputData.empty()) addRow(grid, QStringLiteral("Input Data"), QString::fromStdString(task.inputData));
    if (!task.filter.empty()) addRow(grid, QStringLiteral("Filter"), QString::fromStdString(task.filter));
    if (!task.exportFilename.empty()) {
        addRow(grid, QStringLiteral("Export Filename"), QString::fromStdString(task.exportFilename));
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(160);
    // Needs the rows to be in place, since it measures them. Rows 90 high give a minimum of 94 and
    // need no scrolling; rows 300 high give 160, which is also the maximum, and the rest scrolls.
    scroll->setMinimumHeight(std::min(160, rows->sizeHint().height() + 4));
    layout->addWidget(scroll);
    layout->addWidget(divider(this));
    layout->addWidget(textLabel(QStringLiteral("Table Fields"), TextStyle::titleSmall, true, this));
    layout->addWidget(fieldsArea(task, this));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMaximumSize(600, 600);  // content 560 x 560 inside the margins
    // The height follows the content, but resize keeps within the maximum set above: a hint of 640
    // gives 600.
    resize(560, sizeHint().height());
}

}  // namespace fernhollow::ui
