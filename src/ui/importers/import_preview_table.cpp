/*
 * Shows a parsed import as a strip of header widgets above a table view, with the two kept aligned
 * by hand. setContents updates or rebuilds the headers, resets the cell model, sizes the view's
 * columns and ends in placeHeaders, which reads those widths and the scroll position back to lay
 * out the strip. What the user picks or types in a header leaves as a signal of the table; the
 * cells change only when setContents is called again. The free functions at the end turn an import
 * kind and its format into the picker state and cell text that setContents expects.
 */
#include "ui/importers/import_preview_table.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "core/importers/import_column_choices.h"
#include "core/project_items/import_preview_cell_format.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "ui/shell/elided_lines.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// ---- cells

class ImportPreviewCells : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // All three arrays change inside one model reset, so the view never reads new cells against
    // old columns. The rows are counted from cells and the columns from ignored, so ignored needs
    // one entry per column even when there are no rows; lost may be shorter or empty.
    void reset(std::vector<std::vector<QString>> cells, std::vector<bool> ignored,
               std::vector<std::vector<QString>> lost) {
        beginResetModel();
        cells_ = std::move(cells);
        ignored_ = std::move(ignored);
        lost_ = std::move(lost);
        endResetModel();
    }
    // The file's text of a cell the import will leave empty; empty for any other.
    QString lostText(int row, int column) const {
        if (row < 0 || row >= static_cast<int>(lost_.size())) return {};
        const auto& line = lost_[static_cast<std::size_t>(row)];
        return column >= 0 && column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : QString();
    }
    QString text(int row, int column) const {
        // Rows may differ in length: a position outside the data reads as empty text.
        if (row < 0 || row >= static_cast<int>(cells_.size())) return {};
        const auto& line = cells_[static_cast<std::size_t>(row)];
        return column >= 0 && column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : QString();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cells_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(ignored_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const bool ignored = index.column() < static_cast<int>(ignored_.size()) && ignored_[index.column()];
        const QString lost = lostText(index.row(), index.column());
        // Comes before the general tooltip below, which would otherwise answer with the cell's
        // plain text.
        if (role == Qt::ToolTipRole && !lost.isEmpty()) return "Will be empty: \"" + lost + "\" does not convert";
        if (role == Qt::BackgroundRole && !lost.isEmpty()) {
            QColor tint = Theme::instance().color(ColorRole::error);
            tint.setAlphaF(0.18);
            return tint;
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text(index.row(), index.column());
        if (role == Qt::FontRole && ignored) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        if (role == Qt::ForegroundRole && ignored) {
            QColor faded = Theme::instance().color(ColorRole::onSurface);
            faded.setAlphaF(0.4);
            return faded;
        }
        return {};
    }

private:
    std::vector<std::vector<QString>> cells_;
    std::vector<bool> ignored_;
    std::vector<std::vector<QString>> lost_;
};

// ---- one column header

class ImportPreviewHeaderCell : public QFrame {
public:
    // Keeps its column number for life. The class has no Q_OBJECT of its own, so it reports
    // through the owner's signals, and the owner is also the context of these connections.
    ImportPreviewHeaderCell(ImportPreviewTable* owner, int column) : QFrame(owner), owner_(owner), column_(column) {
        setObjectName("importPreviewHeader");
        setStyleSheet("QFrame#importPreviewHeader { border-right: 1px solid " +
                      Theme::css(Theme::instance().color(ColorRole::outlineVariant)) + "; }");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(4);
        name_ = new QLabel;
        name_->setObjectName("importPreviewHeaderName");
        name_->installEventFilter(this);
        layout->addWidget(name_);
        nameEdit_ = new QLineEdit;
        nameEdit_->setObjectName("importPreviewNameEdit");
        nameEdit_->setVisible(false);
        nameEdit_->installEventFilter(this);
        layout->addWidget(nameEdit_);
        // Enter takes the name (see eventFilter); so does leaving the field.
        connect(nameEdit_, &QLineEdit::editingFinished, owner, [this] { commitNameEdit(); });
        subtitle_ = new QLabel;
        subtitle_->setObjectName("importPreviewHeaderType");
        subtitle_->setFont(Theme::font(TextStyle::bodySmall));
        layout->addWidget(subtitle_);
        type_ = new QComboBox;
        type_->setObjectName("importPreviewType");
        type_->setFont(Theme::font(TextStyle::bodySmall));
        layout->addWidget(type_);
        note_ = new QLabel;
        note_->setObjectName("importPreviewResolved");
        note_->setFont(Theme::font(TextStyle::bodySmall));
        note_->setStyleSheet("color: " + Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant)) + ";");
        layout->addWidget(note_);
        setting_ = new QComboBox;
        setting_->setObjectName("importPreviewSetting");
        setting_->setFont(Theme::font(TextStyle::bodySmall));
        layout->addWidget(setting_);
        mark_ = new QComboBox;
        mark_->setObjectName("importPreviewMark");
        mark_->setFont(Theme::font(TextStyle::bodySmall));
        mark_->setToolTip("The decimal mark this column's numbers are written with.");
        mark_->setVisible(false);
        layout->addWidget(mark_);
        // All headers get the height of the tallest; the stretch keeps a shorter one's widgets at
        // the top.
        layout->addStretch(1);
        // activated fires for a user's pick but not for setCurrentIndex, so a redraw through
        // display does not report choices back.
        connect(mark_, &QComboBox::activated, owner, [owner, column](int index) { emit owner->markChosen(column, index); });
        connect(type_, &QComboBox::activated, owner, [owner, column](int index) { emit owner->typeChosen(column, index); });
        connect(setting_, &QComboBox::activated, owner, [this, owner, column](int index) {
            // One box serves all three settings; kind_, read at the moment of the pick, decides
            // which signal the index belongs to.
            switch (kind_) {
                case ImportPreviewColumn::Setting::decimals:
                    emit owner->decimalsChosen(column, index);
                    break;
                case ImportPreviewColumn::Setting::dateFormat:
                    emit owner->dateFormatChosen(column, index);
                    break;
                case ImportPreviewColumn::Setting::dateTimeFormat:
                    emit owner->dateTimeFormatChosen(column, index);
                    break;
                default:
                    break;
            }
        });
    }

    void display(const ImportPreviewColumn& column) {
        // Refilling a box and setting its index would emit change signals; the blockers hold them
        // back until display returns.
        const QSignalBlocker typeBlock(type_);
        const QSignalBlocker settingBlock(setting_);
        QFont font = name_->font();
        font.setBold(true);
        font.setStrikeOut(column.ignored);
        name_->setFont(font);
        // The 12 is the layout's left and right margin of 6 each: a column 124 wide leaves 112 for
        // text.
        name_->setText(elidedLines(column.name, font, column.width - 12, 2));
        name_->setToolTip(column.renamable ? column.name + "\nDouble-click to rename" : column.name);
        // The label may hold a shortened name, so the whole one is kept for editing and for
        // fullName.
        fullName_ = column.name;
        renamable_ = column.renamable;
        subtitle_->setText(subtitle_->fontMetrics().elidedText(column.subtitle, Qt::ElideRight, column.width - 12));
        subtitle_->setToolTip(column.subtitle);
        subtitle_->setVisible(!column.subtitle.isEmpty());
        // Refilled only when the entries differ, while the index is set on each call, since the
        // choice can change without the entries.
        if (typeLabels_ != column.typeLabels) {
            type_->clear();
            type_->addItems(column.typeLabels);
            typeLabels_ = column.typeLabels;
        }
        type_->setCurrentIndex(column.typeIndex);
        // A note that says why the guess fell as it did may be longer than the column: the whole in its tip.
        note_->setText(note_->fontMetrics().elidedText(column.resolvedNote, Qt::ElideRight, column.width - 12));
        note_->setToolTip(column.resolvedNote);
        note_->setVisible(!column.resolvedNote.isEmpty());
        // The entries depend on both values: going from 8 to 4 decimals shrinks the list from nine
        // entries to five. The index is set after this, as clear() drops the selection.
        if (kind_ != column.setting || mostDecimals_ != column.mostDecimals) {
            setting_->clear();
            setting_->addItems(settingLabels(column.setting, column.mostDecimals));
            kind_ = column.setting;
            mostDecimals_ = column.mostDecimals;
        }
        setting_->setVisible(column.setting != ImportPreviewColumn::Setting::none);
        setting_->setCurrentIndex(column.settingIndex);
        const QSignalBlocker markBlock(mark_);
        const bool marked = column.setting == ImportPreviewColumn::Setting::decimals && !column.markLabels.isEmpty();
        // markLabels_ records what the box holds even while it is hidden, so showing it again with
        // the same labels needs no refill.
        if (marked && markLabels_ != column.markLabels) {
            mark_->clear();
            mark_->addItems(column.markLabels);
            markLabels_ = column.markLabels;
        }
        mark_->setVisible(marked);
        if (marked) mark_->setCurrentIndex(column.markIndex);
        // setContents gives the view's column this same width, which is what keeps header and
        // cells in line.
        setFixedWidth(column.width);
        // An ignored column's header is dimmed as a whole.
        if (column.ignored && !graphicsEffect()) {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.55);
            setGraphicsEffect(dim);
        } else if (!column.ignored && graphicsEffect()) {
            // Qt deletes the old effect when another, or null, is set, so no pointer to it is
            // kept.
            setGraphicsEffect(nullptr);
        }
    }

    QComboBox* type() const { return type_; }
    QLabel* name() const { return name_; }
    QString fullName() const { return fullName_; }
    // isVisibleTo asks about this header alone, so the answer holds even while the window is not
    // shown. The tooltip has the text uncut.
    QString subtitle() const { return subtitle_->isVisibleTo(this) ? subtitle_->toolTip() : QString(); }

protected:
    // Returning true ends the event here, so neither the edit field nor the widgets above it see
    // that key press.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == name_ && event->type() == QEvent::MouseButtonDblClick && renamable_) {
            name_->hide();
            nameEdit_->setText(fullName_);
            nameEdit_->show();
            nameEdit_->setFocus(Qt::MouseFocusReason);
            nameEdit_->selectAll();
            return true;
        }
        if (watched == nameEdit_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Kept from the wizard: its Escape would ask to discard it all, its Enter would import.
            if (key == Qt::Key_Escape) {
                closeNameEdit();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitNameEdit();
                return true;
            }
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    // Leaves the label's text alone: it shows the old name until display brings another.
    void closeNameEdit() {
        nameEdit_->hide();
        name_->show();
    }
    void commitNameEdit() {
        if (!nameEdit_->isVisible()) return;  // closed already (Escape, or Enter before the focus left)
        // The text is taken and the field closed before the signal, because a handler may redraw
        // or even replace this header at once. The name is reported as typed, also when it is
        // empty or unchanged.
        const QString typed = nameEdit_->text();
        closeNameEdit();
        emit owner_->nameEdited(column_, typed);
    }

public:
    QComboBox* setting() const { return kind_ == ImportPreviewColumn::Setting::none ? nullptr : setting_; }
    QComboBox* mark() const { return mark_->isVisibleTo(this) ? mark_ : nullptr; }
    QString note() const { return note_->isVisibleTo(this) ? note_->toolTip() : QString(); }

private:
    // An entry's position is its meaning, so the order must match the index reported by the
    // pickers and the one set by setImportPreviewSetting. A limit of 2 gives "0 decimals", "1
    // decimal" and "2 decimals", at index 0, 1 and 2.
    static QStringList settingLabels(ImportPreviewColumn::Setting setting, int mostDecimals) {
        QStringList labels;
        if (setting == ImportPreviewColumn::Setting::decimals) {
            for (int d = 0; d <= mostDecimals; ++d) labels << ImportPreviewTable::decimalsLabel(d);
        } else if (setting == ImportPreviewColumn::Setting::dateFormat) {
            for (const auto& format : TextDateFormat::values()) labels << QString::fromStdString(format.label());
        } else if (setting == ImportPreviewColumn::Setting::dateTimeFormat) {
            for (const auto& format : offeredDateTimeFormats()) labels << QString::fromStdString(format.label());
        }
        return labels;
    }

    // Kept apart from the parent, which setContents changes to the header strip.
    ImportPreviewTable* owner_;
    int column_;
    QLabel* name_;
    QLineEdit* nameEdit_;
    QString fullName_;
    bool renamable_ = false;
    QLabel* subtitle_;
    QComboBox* type_;
    QLabel* note_;
    QComboBox* setting_;
    QComboBox* mark_;
    QStringList typeLabels_;
    QStringList markLabels_;
    // These starting values fit the still empty box, as none has no entries.
    ImportPreviewColumn::Setting kind_ = ImportPreviewColumn::Setting::none;
    int mostDecimals_ = 8;
};

// ---- the table

ImportPreviewTable::ImportPreviewTable(QWidget* parent) : QWidget(parent) {
    setObjectName("importPreviewTable");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strip is a plain child outside any layout, so it can slide sideways while this widget
    // cuts off what sticks out.
    headerClip_ = new QWidget;
    headerClip_->setObjectName("importPreviewHeaders");
    headerClip_->setAutoFillBackground(true);
    QPalette tint = headerClip_->palette();
    tint.setColor(QPalette::Window, Theme::instance().color(ColorRole::surfaceVariant));
    headerClip_->setPalette(tint);
    headerStrip_ = new QWidget(headerClip_);
    layout->addWidget(headerClip_);
    view_ = new QTableView;
    view_->setObjectName("importPreviewCells");
    cells_ = new ImportPreviewCells(view_);
    view_->setModel(cells_);
    // The view's own header is hidden but still holds the column widths that placeHeaders reads.
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->setFrameShape(QFrame::NoFrame);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, as placeHeaders needs; per
    // item it would be a column number.
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 10);
    layout->addWidget(view_, 1);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeHeaders(); });
}

QString ImportPreviewTable::decimalsLabel(int decimals) {
    if (decimals == 1) return QStringLiteral("1 decimal");
    return QString::number(decimals) + QStringLiteral(" decimals");
}

void ImportPreviewTable::setContents(std::vector<ImportPreviewColumn> columns, std::vector<std::vector<QString>> cells,
                                     std::vector<std::vector<QString>> lost) {
    // With the same number of columns the headers are reused, so a picker that led to this redraw
    // stays in place.
    if (headers_.size() != columns.size()) {
        // One of these may hold the sender of the signal being handled, so a direct delete could
        // destroy it in the middle of its own call.
        for (auto* header : headers_) {
            header->hide();  // gone from the screen now, deleted once the event loop is back
            header->deleteLater();
        }
        headers_.clear();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto* header = new ImportPreviewHeaderCell(this, static_cast<int>(i));
            // setParent leaves a widget hidden, hence the show() further down.
            header->setParent(headerStrip_);
            headers_.push_back(header);
        }
    }
    std::vector<bool> ignored;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        headers_[i]->display(columns[i]);
        headers_[i]->show();
        ignored.push_back(columns[i].ignored);
    }
    // The model must have its columns before the view can be given widths for them.
    cells_->reset(std::move(cells), std::move(ignored), std::move(lost));
    for (std::size_t i = 0; i < columns.size(); ++i) view_->setColumnWidth(static_cast<int>(i), columns[i].width);
    placeHeaders();
}

void ImportPreviewTable::setHeaderRowHeight(int height) {
    // A negative height counts as 0, which leaves the height to the headings.
    fixedHeaderHeight_ = std::max(0, height);
    placeHeaders();
}

int ImportPreviewTable::headerRowHeight() const { return headerClip_->height(); }

void ImportPreviewTable::placeHeaders() {
    int x = 0;
    int height = fixedHeaderHeight_;
    // The tallest heading can raise the row but never lower it: a fixed 100 with hints of 90 and
    // 120 gives 120.
    for (auto* header : headers_) height = std::max(height, header->sizeHint().height());
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        const int width = view_->columnWidth(static_cast<int>(i));
        headers_[i]->setGeometry(x, 0, width, height);
        x += width;
    }
    // Scrolling right by 50 puts the strip at -50. Columns of 124 and 200 put the headers at 0 and
    // 124 and make the strip 324 wide; with no columns it stays 1 wide.
    headerStrip_->setGeometry(-view_->horizontalScrollBar()->value(), 0, std::max(x, 1), height);
    headerClip_->setFixedHeight(height);
}

// The range is checked before the cast to size_t, which would turn -1 into a huge index; the other
// header getters by column follow the same pattern.
QComboBox* ImportPreviewTable::typePicker(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->type() : nullptr;
}

QComboBox* ImportPreviewTable::settingPicker(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->setting() : nullptr;
}

QString ImportPreviewTable::lostText(int row, int column) const { return cells_->lostText(row, column); }

QComboBox* ImportPreviewTable::markPicker(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->mark() : nullptr;
}

QString ImportPreviewTable::headerNote(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->note() : QString();
}

QString ImportPreviewTable::cellText(int row, int column) const { return cells_->text(row, column); }

QString ImportPreviewTable::headerName(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->fullName() : QString();
}

QString ImportPreviewTable::headerSubtitle(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->subtitle() : QString();
}

QWidget* ImportPreviewTable::nameLabel(int column) const {
    return column >= 0 && column < columnCount() ? headers_[static_cast<std::size_t>(column)]->name() : nullptr;
}

// Starts from none, so an absent kind, which equals none of the values tested, and the kinds not
// listed end without a picker; settingIndex then keeps its old value.
void setImportPreviewSetting(ImportPreviewColumn& column, std::optional<ImportColumnKind> kind, int decimals,
                             TextDateFormat dateFormat, TextDateTimeFormat dateTimeFormat) {
    column.setting = ImportPreviewColumn::Setting::none;
    if (kind == ImportColumnKind::numeric) {
        column.setting = ImportPreviewColumn::Setting::decimals;
        column.settingIndex = decimals;
    } else if (kind == ImportColumnKind::date) {
        column.setting = ImportPreviewColumn::Setting::dateFormat;
        column.settingIndex = static_cast<int>(dateFormat.value());
    } else if (kind == ImportColumnKind::dateTime) {
        column.setting = ImportPreviewColumn::Setting::dateTimeFormat;
        const auto& offered = offeredDateTimeFormats();
        // The distance from the start is the position: the third format gives 2. One not on offer
        // gives the list's size, which is past the last entry.
        column.settingIndex = static_cast<int>(std::find(offered.begin(), offered.end(), dateTimeFormat) - offered.begin());
    }
}

QString importPreviewCellText(const std::string& text, std::optional<ImportColumnKind> kind, int decimals,
                              TextDateFormat dateFormat, TextDateTimeFormat dateTimeFormat) {
    if (!kind || kind == ImportColumnKind::ignore) return QString::fromStdString(text);
    // At most one of the three formats is set, the one that fits the kind; a kind without a format
    // passes only its key.
    return QString::fromStdString(formatImportPreviewCell(
        text, kind == ImportColumnKind::date ? std::optional(dateFormat) : std::nullopt,
        kind == ImportColumnKind::dateTime ? std::optional(dateTimeFormat) : std::nullopt,
        kind == ImportColumnKind::numeric ? std::optional(decimals) : std::nullopt, importColumnKindKey(*kind)));
}

QString importPreviewCounts(std::size_t rows, std::size_t columns) {
    return QString::number(rows) + " preview rows \u00b7 " + QString::number(columns) + " columns";
}

}  // namespace fernhollow::ui
