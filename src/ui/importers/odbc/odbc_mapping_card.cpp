/*
 * Shows one table's column mapping as a foldable card and hands the user's choices back. The
 * constructor builds the widgets and calls fillGrid, which makes one grid row per entry of
 * columns_ in the same order, so a row number is also an index into that vector. Choices stay in
 * the grid's items and boxes while columns_ keeps what was passed in; columns() lays the first
 * over a copy of the second. Editing a name or a type leads to refreshCounts, which reads that
 * merged copy.
 */
#include "ui/importers/odbc/odbc_mapping_card.h"

#include <algorithm>

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/utils/config_text.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace odbc_mapping_card_detail {

// Grid column numbers, in the order of the header labels set in the constructor. The grid is
// created with 6 columns, so adding an entry means changing that number and the labels too.
enum MappingColumn { sourceColumn, sourceType, mappedTo, dataType, decimalsColumn, sampleColumn };

QLabel* cardLine(const QString& objectName, ColorRole role) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(role))));
    return label;
}

}  // namespace odbc_mapping_card_detail

using namespace odbc_mapping_card_detail;

OdbcMappingCard::OdbcMappingCard(int index, std::string table, const std::string& destination,
                                 const std::vector<OdbcSourceColumn>& columns, bool expanded, QWidget* parent)
    : QFrame(parent), table_(std::move(table)), columns_(columns) {
    setObjectName(QStringLiteral("odbcMappingCard_%1").arg(index));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);

    toggle_ = new QToolButton;
    toggle_->setObjectName(QStringLiteral("odbcCardToggle"));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setText(q(table_).toUpper());
    QFont title = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    title.setWeight(QFont::DemiBold);
    toggle_->setFont(title);
    layout->addWidget(toggle_);
    subtitle_ = cardLine(QStringLiteral("odbcMappedCount"), ColorRole::onSurfaceVariant);
    layout->addWidget(subtitle_);
    skipped_ = cardLine(QStringLiteral("odbcCardSkipped"), ColorRole::error);
    layout->addWidget(skipped_);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("odbcCardBody"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    destination_ = new QLineEdit(q(destination));
    destination_->setObjectName(QStringLiteral("odbcDestinationName"));
    auto* nameBox = new QVBoxLayout;
    nameBox->addWidget(destination_);
    auto* caption = cardLine(QStringLiteral("odbcDestinationCaption"), ColorRole::onSurfaceVariant);
    caption->setText(QStringLiteral("Table name in your project"));
    nameBox->addWidget(caption);
    form->addRow(QStringLiteral("Import as"), nameBox);
    bodyLayout->addLayout(form);
    grid_ = new QTableWidget(0, 6);
    grid_->setObjectName(QStringLiteral("odbcMappingGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Source column"), QStringLiteral("Source type"),
                                      QStringLiteral("Mapped to"), QStringLiteral("Data type"),
                                      QStringLiteral("Decimals"), QStringLiteral("Sample value")});
    // The type and decimals columns are sized to their boxes (fillGrid); the others share the rest.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(dataType, QHeaderView::Fixed);
    grid_->horizontalHeader()->setSectionResizeMode(decimalsColumn, QHeaderView::Fixed);
    grid_->verticalHeader()->hide();
    // The page scrolls; the grid shows every row.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyLayout->addWidget(grid_);
    layout->addWidget(body_);

    // Has to come after the widgets above exist, since it ends in refreshCounts, which reads
    // destination_ and writes subtitle_ and skipped_.
    fillGrid();
    // A destination typed blank leaves the column out: the counts and the dimming follow it.
    connect(grid_, &QTableWidget::itemChanged, this, [this] { refreshCounts(); });
    connect(destination_, &QLineEdit::textChanged, this, [this] { refreshCounts(); });
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) { setExpanded(open); });
    // Called directly because a new button is already unchecked: with `expanded` false no toggled
    // signal would come, and the body would stay open without an arrow.
    setExpanded(expanded);
}

std::string OdbcMappingCard::destination() const { return config_text::trim(destination_->text().toStdString()); }

// Starts from the columns as passed in, so fields without an editor in the grid, such as the
// sample value, come back unchanged. A cell without its item or box leaves that field as it was.
// Names are taken as typed, unlike destination(), which trims.
std::vector<OdbcSourceColumn> OdbcMappingCard::columns() const {
    std::vector<OdbcSourceColumn> edited = columns_;
    for (int r = 0; r < grid_->rowCount() && r < static_cast<int>(edited.size()); ++r) {
        OdbcSourceColumn& column = edited[static_cast<std::size_t>(r)];
        if (const QTableWidgetItem* item = grid_->item(r, mappedTo)) column.destinationName = item->text().toStdString();
        if (auto* choice = qobject_cast<QComboBox*>(grid_->cellWidget(r, dataType))) {
            column.importTypeKey = choice->currentData().toString().toStdString();
        }
        if (auto* decimals = qobject_cast<QSpinBox*>(grid_->cellWidget(r, decimalsColumn))) {
            column.decimals = decimals->value();
        }
    }
    return edited;
}

// Edits made in the grid are lost here unless the caller put them into `columns` beforehand. The
// destination name is left alone.
void OdbcMappingCard::setColumns(const std::vector<OdbcSourceColumn>& columns) {
    columns_ = columns;
    fillGrid();
}

bool OdbcMappingCard::isExpanded() const { return toggle_->isChecked(); }

void OdbcMappingCard::setExpanded(bool expanded) {
    // Without the blocker setChecked would emit toggled, which is connected back to this method.
    // After a click the button already has the new state, so only the arrow and the body change.
    const QSignalBlocker blocker(toggle_);
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
}

void OdbcMappingCard::fillGrid() {
    // Setting items emits itemChanged, so without this refreshCounts would run over half-filled
    // rows; it is called once at the end instead.
    const QSignalBlocker blocker(grid_);
    grid_->setRowCount(static_cast<int>(columns_.size()));
    for (int r = 0; r < static_cast<int>(columns_.size()); ++r) {
        const OdbcSourceColumn& column = columns_[static_cast<std::size_t>(r)];
        const auto fixed = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled);
            return item;
        };
        grid_->setItem(r, sourceColumn, fixed(q(column.sourceName)));
        grid_->setItem(r, sourceType, fixed(q(column.sourceType)));
        grid_->setItem(r, mappedTo, new QTableWidgetItem(q(column.destinationName)));
        grid_->setItem(r, sampleColumn,
                       fixed(column.sampleValue ? q(*column.sampleValue) : QStringLiteral("\u2014")));
        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("odbcImportAs_%1").arg(r));
        choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const OdbcImportTypeChoice& option : odbcImportTypeChoices()) {
            choice->addItem(QString::fromLatin1(option.label), QString::fromLatin1(option.key));
        }
        // Selected before the handler is connected, so filling the grid does not count as a choice
        // by the user. A key not in the list gives index -1, which leaves nothing selected.
        choice->setCurrentIndex(choice->findData(q(column.importTypeKey)));
        // The grid takes ownership of the box and deletes the one it replaces, so the handlers of
        // an earlier fill go with their boxes.
        grid_->setCellWidget(r, dataType, choice);
        // The source's scale, up to DuckDB's 38 digits: chosen here, before anything rounds.
        auto* decimals = new QSpinBox;
        decimals->setObjectName(QStringLiteral("odbcDecimals_%1").arg(r));
        decimals->setRange(0, kOdbcMaxDecimalDigits);
        decimals->setValue(column.decimals);
        decimals->setEnabled(column.importTypeKey == "decimal");
        grid_->setCellWidget(r, decimalsColumn, decimals);
        // The key shown before this choice: a column brought back from "skipped" is named again.
        choice->setProperty("odbcKey", q(column.importTypeKey));
        connect(choice, &QComboBox::currentIndexChanged, this, [this, r, choice, decimals] {
            // The box already holds the new choice, so columns() returns the new key. The previous
            // one is put back from the property, so that odbcChooseImportType sees the change:
            // going from decimal to another type, it gets a column still marked "decimal" and the
            // other key as its second argument.
            OdbcSourceColumn edited = columns()[static_cast<std::size_t>(r)];
            edited.importTypeKey = choice->property("odbcKey").toString().toStdString();
            odbcChooseImportType(edited, choice->currentData().toString().toStdString());
            choice->setProperty("odbcKey", q(edited.importTypeKey));
            {
                // Keeps setText from running refreshCounts before the decimals box is up to date;
                // the call at the end of the handler covers both.
                const QSignalBlocker blocker(grid_);
                grid_->item(r, mappedTo)->setText(q(edited.destinationName));
            }
            decimals->setValue(edited.decimals);
            decimals->setEnabled(edited.importTypeKey == "decimal");
            refreshCounts();
        });
    }
    // Each box whole: its column as wide as the widest box or its heading, whichever is more.
    for (int c : {static_cast<int>(dataType), static_cast<int>(decimalsColumn)}) {
        int width = grid_->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < grid_->rowCount(); ++r) {
            if (QWidget* box = grid_->cellWidget(r, c)) width = std::max(width, box->sizeHint().width());
        }
        grid_->horizontalHeader()->resizeSection(c, width + 2);  // the grid line
    }
    grid_->resizeRowsToContents();
    // Row heights are read only after resizeRowsToContents has settled them. A 24 pixel header, a
    // frame of 1 and three rows of 30 give 24 + 2 + 90 = 116; with the vertical scroll bar off, a
    // smaller height would cut rows off.
    int height = grid_->horizontalHeader()->sizeHint().height() + 2 * grid_->frameWidth();
    for (int r = 0; r < grid_->rowCount(); ++r) height += grid_->rowHeight(r);
    if (grid_->horizontalScrollBar()->isVisible()) height += grid_->horizontalScrollBar()->sizeHint().height();
    grid_->setFixedHeight(height);
    refreshCounts();
}

// The counts in the subtitle and the warning; a column left out is greyed, its name struck
// through, so the mapped ones stand out.
void OdbcMappingCard::refreshCounts() {
    const std::vector<OdbcSourceColumn> now = columns();
    const QColor grey = Theme::instance().color(ColorRole::outline);
    const QColor normal = Theme::instance().color(ColorRole::onSurface);
    // Changing an item's font or colour also emits itemChanged, so without the blocker this method
    // would set itself off again.
    const QSignalBlocker blocker(grid_);
    int mapped = 0;
    for (int r = 0; r < static_cast<int>(now.size()) && r < grid_->rowCount(); ++r) {
        const bool isMapped = now[static_cast<std::size_t>(r)].isMapped();
        mapped += isMapped ? 1 : 0;
        for (int c : {static_cast<int>(sourceColumn), static_cast<int>(sourceType), static_cast<int>(mappedTo),
                      static_cast<int>(sampleColumn)}) {
            QTableWidgetItem* item = grid_->item(r, c);
            if (!item) continue;
            QFont font = item->font();
            // Set in both directions, so a column mapped again loses its strike.
            font.setStrikeOut(!isMapped && c == sourceColumn);
            item->setFont(font);
            item->setForeground(isMapped ? normal : grey);
        }
    }
    const int total = static_cast<int>(now.size());
    subtitle_->setText(QStringLiteral("%1 of %2 columns mapped \u00b7 import as %3")
                           .arg(mapped)
                           .arg(total)
                           .arg(q(destination())));
    // With 12 columns and 9 mapped, the subtitle counts 9 of 12 and this warning 3. When all are
    // mapped, or the table has no columns, the warning is hidden.
    skipped_->setText(QStringLiteral("\u26a0 %1 skipped column(s)").arg(total - mapped));
    skipped_->setVisible(mapped < total);
}

}  // namespace fernhollow::ui
