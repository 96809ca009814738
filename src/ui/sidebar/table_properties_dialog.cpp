/*
 * Shows a table's row count, origin, creation SQL and schema, and lets the user rename and retype
 * columns. load() gathers the data from the database, and the constructor lays it out and derives
 * columns_, the working copy of the schema that the grid is drawn from. An accepted column edit
 * replaces one entry and fillGrid() redraws. saveSchema() validates, asks about risky conversions
 * and passes on to runSave(), which applies the columns on the worker and rebuilds columns_ from a
 * new DESCRIBE. The buttons for the flow, the script and the reload close the dialog and then emit
 * a signal.
 */
#include "ui/sidebar/table_properties_dialog.h"
#include "ui/shell/qt_text.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"
#include "core/project_items/column_samples.h"
#include "core/project_items/table_schema_applier.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/edit_column_dialog.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {
namespace {


// No value, an empty one and one of blanks only all come out as N/A; other text is shown trimmed.
QString trimmedOrNA(const std::optional<std::string>& text) {
    const std::string trimmed = config_text::trim(text.value_or(""));
    return trimmed.empty() ? QStringLiteral("N/A") : q(trimmed);
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(0, 10, 0, 2);
    return label;
}

QFormLayout* propertyRows(QVBoxLayout* column) {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setHorizontalSpacing(24);
    column->addLayout(form);
    return form;
}

// The object name is optional and lets a value label be found again later, as the constructor does
// for the column count.
void addRow(QFormLayout* form, const QString& label, const QString& value, QWidget* parent,
            const QString& objectName = QString()) {
    auto* name = new QLabel(label, parent);
    name->setStyleSheet(QStringLiteral("color: #757575;"));
    name->setMinimumWidth(120);
    auto* text = new QLabel(value, parent);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    if (!objectName.isEmpty()) text->setObjectName(objectName);
    form->addRow(name, text);
}

// The type is tested before the format, so a format counts only for its own type. A date column
// with a format shows as "Date (...)" with the format's label; without one it falls through to the
// plain type word.
QString typeText(const TableSchemaColumnEdit& column) {
    if (column.newType == EditableColumnType::date && column.dateFormat)
        return QStringLiteral("Date (%1)").arg(q(column.dateFormat->label()));
    if (column.newType == EditableColumnType::dateTime && column.dateTimeFormat)
        return QStringLiteral("DateTime (%1)").arg(q(column.dateTimeFormat->label()));
    return q(editableColumnTypeWord(column.newType));
}

}  // namespace

// Touches no widget, so it can run wherever the manager is available, before a dialog exists. The
// name is quoted once for both statements because it may hold spaces, quotes or keywords; the
// metadata lookup takes it unquoted.
TablePropertiesData TablePropertiesDialog::load(DuckDbManager& manager, const std::string& tableName) {
    TablePropertiesData data;
    data.tableName = tableName;
    const std::string table = sqlQuoteIdentifier(tableName);
    data.describe = manager.query("DESCRIBE " + table);
    const auto count = manager.query("SELECT COUNT(*) as count FROM " + table);
    // A result without rows counts as 0. A row count left without a value is shown as N/A by the
    // constructor.
    data.rowCount = count.empty() ? std::optional<int64_t>(0) : dbValueInteger(count.front().get("count"));
    data.record = TableMetadataRegistry::load(manager, tableName);
    return data;
}

// columns_ is computed from the member data_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so data_ has to stay declared before
// columns_.
TablePropertiesDialog::TablePropertiesDialog(TablePropertiesData data, std::string dbPath, DatabaseWorker& worker,
                                             QWidget* parent)
    : QDialog(parent), data_(std::move(data)), dbPath_(std::move(dbPath)), worker_(worker),
      columns_(TableSchemaApplier::columnsFromSchema(data_.describe)) {
    setObjectName(QStringLiteral("tablePropertiesDialog"));
    setWindowTitle(QStringLiteral("Table Properties — ") + q(data_.tableName));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setFixedWidth(640);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 12, 0);

    // The record is optional, and each use below checks for it or falls back to N/A.
    const auto& record = data_.record;
    column->addWidget(sectionHeading(QStringLiteral("Overview"), content));
    auto* overview = propertyRows(column);
    addRow(overview, QStringLiteral("Row count"), data_.rowCount ? QString::number(*data_.rowCount) : QStringLiteral("N/A"),
           content, QStringLiteral("rowCountValue"));
    addRow(overview, QStringLiteral("Columns"), QString::number(columns_.size()), content, QStringLiteral("columnCountValue"));
    // addRow() returns nothing, so the label is fetched by its object name. fillGrid() writes to
    // it, so this has to come before that call.
    columnCount_ = content->findChild<QLabel*>(QStringLiteral("columnCountValue"));

    column->addWidget(sectionHeading(QStringLiteral("Creation"), content));
    auto* creation = propertyRows(column);
    addRow(creation, QStringLiteral("Created"),
           q(TableMetadataRegistry::formatMetadataTimestampLocal(record ? record->createdAt : std::nullopt)), content);
    addRow(creation, QStringLiteral("Created via"),
           record && !config_text::trim(record->createdSource).empty()
               ? q(TableMetadataRegistry::displaySourceLabel(record->createdSource))
               : QStringLiteral("N/A"),
           content, QStringLiteral("createdViaValue"));

    if (record && record->isBenfordResults()) {
        column->addWidget(sectionHeading(QStringLiteral("Benford Analysis"), content));
        auto* benford = propertyRows(column);
        addRow(benford, QStringLiteral("Result type"), QStringLiteral("Benford's Law analysis"), content);
        addRow(benford, QStringLiteral("Source table"), trimmedOrNA(record->benfordSourceTable), content);
        addRow(benford, QStringLiteral("Analyzed field"), trimmedOrNA(record->benfordAnalyzedField), content);
        // A record without a stored digit count shows 1.
        addRow(benford, QStringLiteral("Leading digits"), QString::number(record->benfordLeadingDigits.value_or(1)), content);
    }
    if (record && record->hasFlowLink()) {
        const std::string name = config_text::trim(record->createdFlowName.value_or(""));
        auto* open = new QPushButton(IconFont::icon(QStringLiteral("account_tree"), QColor(0xFF8E24AA), 18),
                                     name.empty() ? QStringLiteral("Open flow") : QStringLiteral("Open flow \"%1\"").arg(q(name)),
                                     content);
        open->setObjectName(QStringLiteral("openFlowButton"));
        open->setFlat(true);
        // The record can be dereferenced here because the button exists only when there is one.
        // The dialog is accepted before the signal goes out, so the receiver does not act behind
        // an open dialog.
        connect(open, &QPushButton::clicked, this, [this] {
            const auto& r = *data_.record;
            accept();
            emit openFlowRequested(q(r.createdFlowId.value_or("")), q(r.createdFlowName.value_or("")));
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    if (record && record->hasScriptLink()) {
        const std::string name = config_text::trim(record->createdScriptName.value_or(""));
        auto* open = new QPushButton(IconFont::icon(QStringLiteral("code"), QColor(0xFF43A047), 18),
                                     name.empty() ? QStringLiteral("Open SQL script")
                                                  : QStringLiteral("Open script \"%1\"").arg(q(name)),
                                     content);
        open->setObjectName(QStringLiteral("openScriptButton"));
        open->setFlat(true);
        connect(open, &QPushButton::clicked, this, [this] {
            const auto& r = *data_.record;
            accept();
            emit openScriptRequested(q(r.createdScriptId.value_or("")), q(r.createdScriptName.value_or("")));
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    auto* sqlLabel = new QLabel(QStringLiteral("Creation SQL"), content);
    sqlLabel->setStyleSheet(QStringLiteral("color: #757575;"));
    column->addWidget(sqlLabel);
    // Trimming only decides whether there is any SQL; the box shows the text as stored. SQL of
    // blanks only counts as none, giving N/A and no reload button.
    const std::string sql = record ? config_text::trim(record->creationSql) : std::string();
    auto* sqlBox = new QPlainTextEdit(sql.empty() ? QStringLiteral("N/A") : q(record->creationSql), content);
    sqlBox->setObjectName(QStringLiteral("creationSqlBox"));
    sqlBox->setReadOnly(true);
    sqlBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sqlBox->setFixedHeight(96);
    column->addWidget(sqlBox);
    if (!sql.empty()) {
        reload_ = new QPushButton(IconFont::icon(QStringLiteral("refresh"), QColor(0xFF1E88E5), 18),
                                  QStringLiteral("Reload data"), content);
        reload_->setObjectName(QStringLiteral("reloadDataButton"));
        // Outlined: the filled look belongs to the dialog's own actions.
        reload_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #1E88E5; "
                                              "border: 1px solid #1E88E5; border-radius: 16px; padding: 6px 16px; }"
                                              "QPushButton:disabled { color: #9E9E9E; border-color: #BDBDBD; }"));
        // Non-empty SQL implies a record, so the dereference holds. The dialog reloads nothing
        // itself; it closes and passes the record and the table name on.
        connect(reload_, &QPushButton::clicked, this, [this] {
            accept();
            emit reloadRequested(*data_.record, q(data_.tableName));
        });
        column->addWidget(reload_, 0, Qt::AlignLeft);
    }

    column->addWidget(sectionHeading(QStringLiteral("Schema"), content));
    auto* hint = new QLabel(
        QStringLiteral("Edit field names or types, then click Save. Reload data restores columns from the original "
                       "import command."),
        content);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #757575;"));
    column->addWidget(hint);
    grid_ = new QTableWidget(content);
    grid_->setObjectName(QStringLiteral("schemaGrid"));
    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Field name"), QStringLiteral("Field type"), QString()});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    grid_->setColumnWidth(1, 220);
    grid_->setColumnWidth(2, 72);
    // The grid never scrolls by itself: fillGrid() makes it as tall as its rows, and the
    // surrounding scroll area moves the whole page.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(grid_);
    column->addStretch();
    scroll->setWidget(content);
    // The content is fixed at 640 pixels and the horizontal bar is off, so a narrower area would
    // cut it off. The minimum of 664 leaves a margin that a vertical scroll bar can use.
    scroll->setMinimumWidth(640 + 24);
    outer->addWidget(scroll);

    auto* buttons = new QDialogButtonBox(this);
    close_ = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("closeButton"));
    // The action role keeps the button box from closing the dialog, which stays open after a save
    // to show the resulting schema.
    save_ = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::ActionRole);
    save_->setObjectName(QStringLiteral("saveSchemaButton"));
    outer->addWidget(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &TablePropertiesDialog::saveSchema);
    // Comes last because it uses grid_, columnCount_ and save_, which all have to exist by now.
    fillGrid();
    resize(700, 640);
}

// Redraws the whole grid from columns_ and sets the Save button. It has to follow each change of
// columns_ or saving_. The table owns its items and cell widgets and disposes of the old ones as
// they are replaced, so repeated calls do not pile them up.
void TablePropertiesDialog::fillGrid() {
    grid_->setRowCount(static_cast<int>(columns_.size()));
    bool dirty = false;
    for (int row = 0; row < static_cast<int>(columns_.size()); ++row) {
        const auto& c = columns_[static_cast<size_t>(row)];
        dirty = dirty || TableSchemaApplier::isDirty(c);
        auto* name = new QTableWidgetItem(q(c.newName));
        auto* type = new QTableWidgetItem(typeText(c));
        const QColor highlight(0xFF1E88E5);
        if (c.newName != c.oldName) {
            name->setForeground(highlight);
            QFont font = name->font();
            font.setWeight(QFont::DemiBold);
            name->setFont(font);
        }
        // A chosen date format marks the type as changed even when the type itself is the same.
        if (c.newType != c.oldType || c.dateFormat || c.dateTimeFormat) {
            type->setForeground(highlight);
            QFont font = type->font();
            font.setWeight(QFont::DemiBold);
            type->setFont(font);
        }
        grid_->setItem(row, 0, name);
        grid_->setItem(row, 1, type);
        auto* edit = new QPushButton(QStringLiteral("Edit"), grid_);
        edit->setObjectName(QStringLiteral("editColumnButton_%1").arg(row));
        edit->setFlat(true);
        // The row number is also the index into columns_. It is captured by value, since the loop
        // variable is gone when the button is clicked.
        connect(edit, &QPushButton::clicked, this, [this, row] { editColumn(row); });
        grid_->setCellWidget(row, 2, edit);
    }
    grid_->resizeRowsToContents();
    // Adds up the header, 4 extra pixels and each row: a header of 24 with three rows of 30 gives
    // 24 + 4 + 90 = 118. The rows are resized first, because their heights go into the sum.
    int height = grid_->horizontalHeader()->height() + 4;
    for (int row = 0; row < grid_->rowCount(); ++row) height += grid_->rowHeight(row);
    grid_->setFixedHeight(height);
    columnCount_->setText(QString::number(columns_.size()));
    // Save needs at least one changed column and no save under way.
    save_->setEnabled(dirty && !saving_);
}

void TablePropertiesDialog::editColumn(int row) {
    // Collects the pending names, not the stored ones. If column a has been renamed to b but not
    // saved, editing another column sees b as the name in use.
    std::vector<std::string> others;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        if (i != row) others.push_back(columns_[static_cast<size_t>(i)].newName);
    }
    const std::string table = data_.tableName;
    // Lets the column dialog fetch sample values without knowing the worker. A failed read passes
    // on no list at all, which differs from an empty list for a column without samples.
    auto loader = [this, table](const std::string& column,
                                std::function<void(std::optional<std::vector<std::string>>)> done) {
        worker_.postRead<std::vector<std::string>>(
            [table, column](DuckDbManager& db) { return ColumnSamples::forTableColumn(db, column, table); },
            this, [done](std::vector<std::string> samples) { done(std::move(samples)); },
            [done](const DatabaseError&) { done(std::nullopt); });
    };
    auto* dialog = new EditColumnDialog(columns_[static_cast<size_t>(row)], others, loader, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the edit is taken over here on acceptance; cancelling leaves
    // columns_ as it was. The change stays in the dialog until Save is clicked.
    connect(dialog, &QDialog::accepted, this, [this, dialog, row] {
        columns_[static_cast<size_t>(row)] = dialog->result();
        fillGrid();
    });
    dialog->open();
}

// saving_ is set first because fillGrid(), called at the end, reads it to decide on the Save
// button. That call also redraws the columns, so new ones have to be in place before this runs.
void TablePropertiesDialog::setSaving(bool saving) {
    saving_ = saving;
    close_->setEnabled(!saving);
    // The reload button is there only for a table with creation SQL.
    if (reload_ != nullptr) reload_->setEnabled(!saving);
    save_->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save"));
    fillGrid();
}

void TablePropertiesDialog::saveSchema() {
    // Names are checked over the full set of columns, and a problem ends the attempt before
    // anything is asked or written.
    if (const auto problem = validateColumnNames(columns_)) {
        MessageBar::show(parentWidget() ? parentWidget()->window() : window(), q(*problem), MessageBar::Kind::warning);
        return;
    }
    const auto warnings = schemaChangeWarnings(columns_);
    if (warnings.empty()) {
        runSave();
        return;
    }
    QString text = QStringLiteral("Some type conversions may change or clear data:\n");
    for (const auto& warning : warnings) text += QStringLiteral("\n• ") + q(warning);
    text += QStringLiteral("\n\nApply these changes anyway?");
    // runSave() is called from the confirmation; declining leaves the edits in the grid.
    ConfirmDialog::ask(this, QStringLiteral("Confirm type changes"), text, QStringLiteral("Apply"), false,
                       [this] { runSave(); });
}

void TablePropertiesDialog::runSave() {
    setSaving(true);
    // The dialog may be gone when the worker answers, so both callbacks test this pointer first.
    // That covers the window pointer as well: the dialog is a child inside that window and is
    // destroyed along with it.
    QPointer<TablePropertiesDialog> self(this);
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const std::string table = data_.tableName;
    // The job works on copies of the columns, table name and path, so it shares no state with the
    // dialog while it runs.
    worker_.post<DbRows>(
        [columns = columns_, table, path = dbPath_](DuckDbManager& db) {
            const auto held = db.holdProject(path);
            TableSchemaApplier::apply(columns, db, table);
            // The schema is read back in the same job, so the grid shows what the database holds
            // after the change rather than what was asked for.
            return db.query("DESCRIBE " + sqlQuoteIdentifier(table));
        },
        this,
        [self, window, table](DbRows rows) {
            if (!self) return;
            // The new columns replace the edits before setSaving(false) redraws the grid; the
            // other way round it would draw the old edits again.
            self->columns_ = TableSchemaApplier::columnsFromSchema(rows);
            self->setSaving(false);
            emit self->tableChanged();
            MessageBar::show(window ? window : self.data(),
                             QStringLiteral("Saved schema changes for \"%1\".").arg(q(table)), MessageBar::Kind::success);
        },
        [self, window](const DatabaseError& error) {
            if (!self) return;
            // columns_ is left alone after a failure, so the edits are still in the grid and can
            // be corrected or saved again.
            self->setSaving(false);
            MessageBar::show(window ? window : self.data(), QStringLiteral("Error saving schema: ") + q(error.message),
                             MessageBar::Kind::error);
        });
}

}  // namespace fernhollow::ui
