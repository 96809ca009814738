/*
 * Gives dialogs a shared look and keeps them within their window. beginDialog() comes first, on a
 * dialog without a layout, and returns the column to fill; addCloseFooter() comes last, as it
 * appends to that column. fitDialogIntoWindow() corrects the size and position the dialog already
 * has.
 */
#include "ui/dialogs/dialog_frame.h"

#include <algorithm>

#include <QDialog>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

QVBoxLayout* beginDialog(QDialog* dialog, const QString& objectName, const QString& title, int width) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    if (width > 0) dialog->setFixedWidth(width);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(Theme::font(TextStyle::titleLarge));
    heading->setWordWrap(true);
    column->addWidget(heading);
    return column;
}

QPushButton* addCloseFooter(QDialog* dialog, QVBoxLayout* column) {
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("flat", true);
    close->setAutoDefault(false);
    foot->addWidget(close);
    column->addLayout(foot);
    return close;
}

void fitDialogIntoWindow(QDialog* dialog, int preferredHeight) {
    const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QRect room = window ? window->frameGeometry() : QRect();
    if (room.isEmpty() && dialog->screen()) room = dialog->screen()->availableGeometry();
    if (room.isEmpty()) return;
    constexpr int kMargin = 16;
    // In a room 800 high the limit is 768, so a preferred 900 becomes 768 and 500 stays 500. The
    // minimum size hint wins over both, so the contents are not squashed.
    const int height = std::max(dialog->minimumSizeHint().height(), std::min(preferredHeight, room.height() - 2 * kMargin));
    dialog->resize(dialog->width(), height);
    const QSize frame = dialog->frameGeometry().size();
    QPoint at = dialog->pos();
    // QRect::right() is left + width - 1, hence the + 1: in a room 1000 wide starting at 100, a
    // frame of 400 goes no further right than 700. The outer max keeps the left edge in view when
    // the frame is too wide.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
    at.setY(std::max(room.top() + kMargin / 2, std::min(at.y(), room.bottom() + 1 - frame.height())));
    if (at != dialog->pos()) dialog->move(at);
}

}  // namespace fernhollow::ui
