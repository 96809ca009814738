/*
 * Builds the grid over an AclDataFileModel, its two-line header and the dialog that shows a
 * computed field's formula. The header asks the model for name, subtitle, computed flag and
 * alignment by role as it paints a section. The grid sets its fixed column widths after each model
 * reset, and clicks on header and cells both end in openComputed, which passes over columns that
 * are not computed. The dialog opens without blocking and is handed on through a signal.
 */
#include "ui/acl/data/acl_data_grid.h"

#include <algorithm>

#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/acl_data_viewer/acl_cell_text.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

AclDataHeaderView::AclDataHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A header view created by hand is not clickable by default, and without this sectionClicked
    // would not fire and the header could not open the formula dialog.
    setSectionsClickable(true);
    setHighlightSections(false);
    // Users can't drag the sections, so the widths stay those of applyColumnWidths and
    // contentWidth stays right.
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QSize AclDataHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Only the height is replaced, to make room for two lines of text; the width stays the base
    // class's.
    size.setHeight(kHeight);
    return size;
}

void AclDataHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model()) return;
    const auto& theme = Theme::instance();
    // Paired with the restore at the end, so this section's pen and font don't carry over into the
    // next one painted.
    painter->save();
    painter->fillRect(rect, theme.color(ColorRole::surfaceVariant));
    painter->setPen(theme.color(ColorRole::outlineVariant));
    // Only the right and bottom edges are drawn; the left edge is the neighbour's right one, so no
    // line is doubled.
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QString name = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString subtitle =
        model()->headerData(logicalIndex, Qt::Horizontal, AclDataFileModel::kSubtitleRole).toString();
    const bool computed = model()->headerData(logicalIndex, Qt::Horizontal, AclDataFileModel::kComputedRole).toBool();
    const auto align = Qt::Alignment(model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    // The inset the style gives cell texts, so names stand over their values.
    const int inset = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    QRect text = rect.adjusted(inset, 4, -inset, -4);
    if (computed) {
        // The mark takes the right end and the text area is cut short of it. This has to come
        // before the two text boxes are derived from that area, or a long name would run under the
        // mark.
        const QRect icon(text.right() - 16, text.top() + 2, 16, 16);
        painter->drawPixmap(icon, IconFont::pixmap(QStringLiteral("info_outline"), theme.color(ColorRole::primary), 16));
        text.setRight(icon.left() - 4);
    }
    QFont bold = Theme::font(TextStyle::bodyMedium);
    bold.setPixelSize(13);
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(theme.color(ColorRole::onSurface));
    // The name gets half the height plus 2 and the subtitle the rest: a 48 high section leaves 40
    // after the insets, split into 22 and 18.
    const QRect top(text.left(), text.top(), text.width(), text.height() / 2 + 2);
    // Only the horizontal part of the model's alignment is used. The name sits at the bottom of
    // its box and the subtitle at the top of the one below, so the two lines stay together.
    painter->drawText(top, int(align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom,
                      QFontMetrics(bold).elidedText(name, Qt::ElideRight, top.width()));
    QFont small = Theme::font(TextStyle::bodySmall);
    painter->setFont(small);
    painter->setPen(theme.color(ColorRole::onSurfaceVariant));
    const QRect bottom(text.left(), top.bottom() + 1, text.width(), text.bottom() - top.bottom());
    painter->drawText(bottom, int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop,
                      QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, bottom.width()));
    painter->restore();
}

AclDataGrid::AclDataGrid(AclDataFileModel* model, bool withSample, QWidget* parent)
    : QTableView(parent), model_(model), withSample_(withSample) {
    setObjectName(QStringLiteral("aclDataGrid"));
    auto* header = new AclDataHeaderView(this);
    setHorizontalHeader(header);
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, the entered signal below would come only while a mouse button is held, and
    // the cursor would not follow plain hovering.
    setMouseTracking(true);
    // The header fills its width past the last column.
    header->setStyleSheet(QStringLiteral("QHeaderView { background-color: %1; border: none; }")
                              .arg(Theme::css(Theme::instance().color(ColorRole::surfaceVariant))));
    // A reset may bring a layout with other columns, which need their widths set anew.
    connect(model_, &QAbstractItemModel::modelReset, this, &AclDataGrid::applyColumnWidths);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { openComputed(column); });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { openComputed(index.column()); });
    connect(this, &QTableView::entered, this, [this](const QModelIndex& index) {
        // The record number column gives a null field and so the arrow, which also takes the hand
        // away again when the mouse leaves a computed column.
        const auto* field = model_->fieldAt(index.column());
        viewport()->setCursor(field && acl_cell_text::isComputedField(*field) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    // The model may have been filled before the grid was built, and then no reset signal follows
    // for it.
    applyColumnWidths();
}

void AclDataGrid::setRecordNumberWidth(int width) {
    // Kept in the member as well as applied, so that later model resets use the same width.
    recordNumberWidth_ = width;
    applyColumnWidths();
}

int AclDataGrid::contentWidth() const {
    // With three fields and the default 80 this is 80 + 3 * 150 = 530. Without a file the model
    // has no columns, and the max keeps the field count at 0 instead of -1.
    return recordNumberWidth_ + std::max(0, model_->columnCount() - 1) * kFieldColumnWidth;
}

void AclDataGrid::applyColumnWidths() {
    // Without a file there is no column to size; the reset that brings one leads back here.
    if (model_->columnCount() == 0) return;
    setColumnWidth(0, recordNumberWidth_);
    for (int column = 1; column < model_->columnCount(); ++column) setColumnWidth(column, kFieldColumnWidth);
}

void AclDataGrid::openComputed(int column) {
    const auto* field = model_->fieldAt(column);
    if (!field || !acl_cell_text::isComputedField(*field)) return;
    emit computedFieldDialogOpened(showComputedFieldInfo(this, *field, withSample_));
}

QDialog* showComputedFieldInfo(QWidget* parent, const AclField& field, bool withSample) {
    auto* dialog = new QDialog(parent);
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Four fifths of the screen, held between 300 and 800: a 900 wide screen gives 720, a 1920
    // wide one is capped at 800. With no screen, 1000 is assumed, which gives 800.
    const int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 1000;
    auto* column = beginDialog(dialog, QStringLiteral("computedFieldDialog"),
                               QString::fromStdString(acl_cell_text::computedFieldTitle(field)),
                               std::clamp(screenWidth * 8 / 10, 300, 800));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(QStringLiteral("This is a computed field that cannot be displayed in the data table."), body);
    note->setWordWrap(true);
    inner->addWidget(note);
    auto* heading = new QLabel(QStringLiteral("Calculation Formula:"), body);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    inner->addWidget(heading);
    auto* formula = new QPlainTextEdit(QString::fromStdString(acl_cell_text::computedFieldRules(field, withSample)), body);
    formula->setObjectName(QStringLiteral("computedFieldFormula"));
    formula->setReadOnly(true);
    formula->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    formula->setMinimumHeight(90);
    inner->addWidget(formula);
    scroll->setWidget(body);
    // The stretch gives spare height to the scrolled part, and the Close button stays outside it,
    // in view however long the content is.
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("computedFieldClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Returns at once, unlike exec(), so openComputed can emit the dialog while it is still on
    // screen.
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
