/*
 * Lists the DuckDB formula help entries in a table and hands the chosen one back as text. The
 * search text and the category both feed rebuild(), which refills the table from the catalog and
 * selects the highlighted row again. Chips and table refuse the keyboard focus so that it stays in
 * the search field, where eventFilter() takes the arrows and Enter and steers the table with them.
 * Enter and a row click both end in pickRow().
 */
#include "ui/formula/formula_help_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/formula/duckdb_formula_help_catalog.h"
#include "core/formula/formula_placeholder_catalog.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

FormulaHelpDialog::FormulaHelpDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("formulaHelp");
    setWindowTitle("Formula help (DuckDB)");
    // The dialog deletes itself once closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(760, 600);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel("Type to filter, \u2191\u2193 to highlight, Enter to insert at cursor");
    hint->setStyleSheet("color: gray; font-size: 12px;");
    layout->addWidget(hint);
    search_ = new QLineEdit;
    search_->setObjectName("formulaHelpSearch");
    search_->setPlaceholderText("Search functions (e.g. cast, day, trim, round)\u2026");
    search_->addAction(IconFont::icon("search", Qt::gray, 18), QLineEdit::LeadingPosition);
    search_->installEventFilter(this);
    layout->addWidget(search_);
    auto* chips = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    QStringList labels{"All"};
    for (const std::string& category : duckDbFormulaHelpCategories()) labels << QString::fromStdString(category);
    for (const QString& label : labels) {
        auto* chip = new QPushButton(label);
        // Spaces, ampersands and hyphens are dropped, so a label "Date & Time" would give
        // chipDateTime. The copy is needed because remove() edits the string in place.
        chip->setObjectName("chip" + QString(label).remove(' ').remove('&').remove('-'));
        chip->setCheckable(true);
        chip->setChecked(label == "All");
        chip->setFocusPolicy(Qt::NoFocus);
        group->addButton(chip);
        chips->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, label] { setCategory(label == "All" ? QString() : label); });
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    table_ = new QTableWidget(0, 4);
    table_->setObjectName("formulaHelpTable");
    table_->setHorizontalHeaderLabels({"Formula", "Description", "Types", ""});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setWordWrap(true);
    table_->setFocusPolicy(Qt::NoFocus);
    const int width = 700;
    // Integer shares of 700: 247, 291 and 160 - 30 = 130, plus 30 for the icon column, 698 in all.
    table_->setColumnWidth(0, width * 17 / 48);
    table_->setColumnWidth(1, width * 20 / 48);
    table_->setColumnWidth(2, width * 11 / 48 - 30);
    table_->setColumnWidth(3, 30);
    layout->addWidget(table_, 1);
    auto* empty = new QLabel("No matching formulas");
    empty->setObjectName("formulaHelpEmpty");
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet("font-style: italic;");
    empty_ = empty;
    // Has the same stretch factor as the table and takes its place: rebuild() shows exactly one of
    // the two.
    layout->addWidget(empty_, 1);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Close", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(search_, &QLineEdit::textChanged, this, [this] {
        // The old position means nothing in a new result list, and 0 is a valid row whenever there
        // is any row at all.
        highlight_ = 0;
        rebuild();
    });
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { pickRow(row); });
    // Reads the search field and touches both table and empty label, so it has to wait until all
    // three exist.
    rebuild();
    search_->setFocus();
}

void FormulaHelpDialog::setCategory(const QString& category) {
    category_ = category;
    highlight_ = 0;
    rebuild();
}

void FormulaHelpDialog::rebuild() {
    const auto entries = filterDuckDbFormulaHelpEntries(search_->text().toStdString(), category_.toStdString());
    // Surplus rows vanish here with their items; in the rows that stay, setItem() deletes the item
    // it replaces.
    table_->setRowCount(static_cast<int>(entries.size()));
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    const QIcon add = IconFont::icon("add", Theme::instance().color(ColorRole::primary), 18);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto& entry = entries[static_cast<std::size_t>(row)];
        auto* formula = new QTableWidgetItem(QString::fromStdString(entry.templateText));
        formula->setFont(mono);
        // The cell shows the template as the catalog has it, while the spaced form travels in
        // UserRole. pickRow() reads it from column 0, so it must stay on this item.
        formula->setData(Qt::UserRole, QString::fromStdString(FormulaPlaceholderCatalog::spacedFormula(entry.templateText)));
        table_->setItem(row, 0, formula);
        table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(entry.description)));
        auto* types = new QTableWidgetItem(QString::fromStdString(entry.types));
        types->setForeground(Qt::gray);
        table_->setItem(row, 2, types);
        table_->setItem(row, 3, new QTableWidgetItem(add, ""));
    }
    // Descriptions wrap, so row heights depend on the texts just set.
    table_->resizeRowsToContents();
    table_->setVisible(!entries.empty());
    empty_->setVisible(entries.empty());
    if (!entries.empty()) table_->selectRow(highlight_);
}

void FormulaHelpDialog::moveHighlight(int step) {
    const int count = table_->rowCount();
    if (count == 0) return;
    // Adding count before the second modulo keeps the result positive: with 5 rows, going up from
    // 0 gives (-1 + 5) % 5 = 4, the last row.
    highlight_ = ((highlight_ + step) % count + count) % count;
    table_->selectRow(highlight_);
    table_->scrollToItem(table_->item(highlight_, 0));
}

void FormulaHelpDialog::confirmHighlight() {
    if (table_->rowCount() == 0) return;
    pickRow(std::clamp(highlight_, 0, table_->rowCount() - 1));
}

void FormulaHelpDialog::pickRow(int row) {
    const QString formula = table_->item(row, 0)->data(Qt::UserRole).toString();
    // Emitted before accept(), so listeners run while the dialog is still open and has not begun
    // to delete itself.
    emit picked(formula);
    accept();
}

bool FormulaHelpDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Down:
                moveHighlight(1);
                return true;
            case Qt::Key_Up:
                moveHighlight(-1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Returning true keeps Enter from travelling on to the dialog, where it could
                // press a default button instead of picking the row.
                confirmHighlight();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
