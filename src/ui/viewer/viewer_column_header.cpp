/*
 * Paints header sections that the model marks as sorted or filtered, and leaves plain ones to the
 * base class. The model decides the look and supplies text and alignment; the theme supplies the
 * colours on each paint, so nothing is cached here.
 */
#include "ui/viewer/viewer_column_header.h"

#include <QPainter>

#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"
#include "ui/viewer/table_viewer_model.h"

namespace fernhollow::ui {

namespace {

// The container's own text colour where it reads on it, else black or white, whichever reads
// better: some themes pair their containers with a text colour too close to them.
QColor readableOn(const QColor& background, const QColor& preferred) {
    // 4.5 is the least contrast WCAG asks for normal text. When black and white tie, black wins.
    if (contrastRatio(preferred, background) >= 4.5) return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

}  // namespace

ViewerColumnHeader::ViewerColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void ViewerColumnHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const auto* viewerModel = qobject_cast<const TableViewerModel*>(model());
    // With another model, or none, each section is plain. Past the early return below viewerModel
    // is therefore not null and is used unchecked.
    const auto look = viewerModel ? viewerModel->headerLook(logicalIndex) : TableViewerModel::HeaderLook::plain;
    if (look == TableViewerModel::HeaderLook::plain) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const auto& theme = Theme::instance();
    const bool sorted = look == TableViewerModel::HeaderLook::quickSort;
    // Font and pen are changed below; without the save and restore they would carry over into
    // whatever the caller paints next.
    painter->save();
    painter->fillRect(rect, theme.color(sorted ? ColorRole::errorContainer : ColorRole::tertiaryContainer));
    const QColor line = theme.color(ColorRole::outlineVariant);
    painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), line);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), line);
    if (sorted) painter->fillRect(QRect(rect.left(), rect.top(), kSortBarWidth, rect.height()), theme.color(ColorRole::error));
    // Each line cut with an ellipsis, as the plain headers are.
    const QRect text = rect.adjusted(10 + (sorted ? kSortBarWidth : 0), 0, -10, 0);
    const QFontMetrics metrics(font());
    // Split first because elidedText treats its input as one line; each line then gets its own
    // ellipsis.
    QStringList lines = viewerModel->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    for (QString& one : lines) one = metrics.elidedText(one, Qt::ElideRight, text.width());
    const auto align = viewerModel->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    painter->setFont(font());
    // The background passed here must be the colour filled above, or the contrast check judges the
    // wrong pair.
    painter->setPen(readableOn(theme.color(sorted ? ColorRole::errorContainer : ColorRole::tertiaryContainer),
                               theme.color(sorted ? ColorRole::onErrorContainer : ColorRole::onTertiaryContainer)));
    painter->drawText(text, align.toInt(), lines.join(QLatin1Char('\n')));
    painter->restore();
}

}  // namespace fernhollow::ui
