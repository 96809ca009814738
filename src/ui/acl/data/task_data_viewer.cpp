/*
 * Puts a task's data in a frameless dialog that is laid exactly over the window. The dialog paints
 * a half-transparent scrim over its whole area, and the card with header and body sits inside it,
 * so the strip around the card is still part of the dialog and can catch the clicks that close it.
 */
#include "ui/acl/data/task_data_viewer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

TaskDataViewer::TaskDataViewer(QWidget* window, const QString& title, const QString& tableName,
                               const BodyBuilder& buildBody)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog), window_(window) {
    setObjectName(QStringLiteral("taskDataViewer"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a translucent background the window below would not show through the scrim that
    // paintEvent() draws.
    setAttribute(Qt::WA_TranslucentBackground);
    const auto& theme = Theme::instance();
    auto* outer = new QVBoxLayout(this);
    // This margin is the strip that mousePressEvent() treats as outside the card.
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("taskDataCard"));
    card_->setStyleSheet(QStringLiteral("#taskDataCard { background: %1; border-radius: 12px; }")
                             .arg(Theme::css(theme.color(ColorRole::surface))));
    outer->addWidget(card_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(16, 12, 16, 16);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Task Data: ") + title, card_);
    heading->setObjectName(QStringLiteral("taskDataTitle"));
    heading->setFont(Theme::font(TextStyle::titleLarge));
    auto* table = new QLabel(QStringLiteral("Table: ") + tableName, card_);
    table->setObjectName(QStringLiteral("taskDataTable"));
    QPalette muted = table->palette();
    muted.setColor(QPalette::WindowText, theme.color(ColorRole::onSurfaceVariant));
    table->setPalette(muted);
    titles->addWidget(heading);
    titles->addWidget(table);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(card_);
    close->setObjectName(QStringLiteral("taskDataClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(IconFont::icon(QStringLiteral("close"), theme.color(ColorRole::icon), 22));
    connect(close, &QToolButton::clicked, this, &QDialog::close);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    // The caller's builder gets the card as parent; the stretch gives the body the height the
    // header leaves.
    body_ = buildBody(card_);
    column->addWidget(body_, 1);
}

TaskDataViewer* TaskDataViewer::show(QWidget* window, const QString& title, const QString& tableName,
                                     const BodyBuilder& buildBody) {
    auto* dialog = new TaskDataViewer(window, title, tableName, buildBody);
    // open() returns at once, and the dialog deletes itself on closing, so a caller that keeps the
    // pointer must expect it to go stale.
    dialog->open();
    return dialog;
}

// The dialog covers the window; the card sits inside it less the margin.
void TaskDataViewer::showEvent(QShowEvent* event) {
    // The place is taken from the window at each show; without a window the dialog keeps its own
    // geometry.
    if (window_) setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
    QDialog::showEvent(event);
}

void TaskDataViewer::mousePressEvent(QMouseEvent* event) {
    // Both the card's geometry and the event position are in dialog coordinates. In a 1000 by 700
    // window the card spans 40 to 960 across, so a click at x = 20 closes the dialog.
    if (!card_->geometry().contains(event->position().toPoint())) {
        close();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TaskDataViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor scrim = Theme::instance().color(ColorRole::scrim);
    scrim.setAlphaF(0.35);
    painter.fillRect(rect(), scrim);
}

}  // namespace fernhollow::ui
