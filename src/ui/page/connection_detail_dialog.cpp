/*
 * Shows one connection as two task previews with an arrow between them, and lets the user delete
 * it. The constructor copies what it shows out of both tasks, so neither is needed once it
 * returns. OK accepts at once, while Delete goes through a question, then onDelete_, then a queued
 * accept. Both ways end in accept(), so the dialog's result does not tell a deletion from a plain
 * close.
 */
#include "ui/page/connection_detail_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/page/page_dialog_parts.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

using namespace page_parts;

// The fixed size equals sizeHint() in the header; change the two together.
HorizontalArrow::HorizontalArrow(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
    setFixedSize(240, 28);
}

void HorizontalArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 3, Qt::SolidLine, Qt::RoundCap));
    const qreal mid = height() / 2.0;
    const qreal right = width() - 2;
    painter.drawLine(QPointF(2, mid), QPointF(right - 10, mid));
    painter.drawLine(QPointF(right, mid), QPointF(right - 10, mid - 6));
    painter.drawLine(QPointF(right, mid), QPointF(right - 10, mid + 6));
}

QWidget* ConnectionDetailDialog::taskPreview(const AnalyticsTask& task, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("taskPreview"));
    // fromRgba keeps the alpha of the stored colour; the QColor constructor for a QRgb would drop
    // it.
    const QColor color = QColor::fromRgba(task.color);
    // The name selector confines border and background to the frame. Bare properties would also
    // apply to the labels inside it.
    frame->setStyleSheet(QStringLiteral("#taskPreview { border: 2px solid %1; border-radius: 8px; background: %2; }")
                             .arg(Theme::css(color), Theme::css(roleColor(ColorRole::surface))));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    layout->addWidget(iconLabel(QString::fromStdString(task.icon), color, 28, frame));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(QString::fromStdString(task.name), TextStyle::titleSmall, true, frame));
    QLabel* type = textLabel(QString::fromStdString(task.type), TextStyle::bodySmall, false, frame);
    type->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(roleColor(ColorRole::onSurfaceVariant))));
    texts->addWidget(type);
    layout->addLayout(texts, 1);
    return frame;
}

ConnectionDetailDialog::ConnectionDetailDialog(int connectionNumber, const AnalyticsTask& source,
                                               const AnalyticsTask& target, std::function<void()> onDelete,
                                               QWidget* parent)
    : QDialog(parent), onDelete_(std::move(onDelete)) {
    setObjectName(QStringLiteral("connectionDetailDialog"));
    setWindowTitle(QStringLiteral("Connection #%1").arg(connectionNumber));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(iconLabel(QStringLiteral("timeline"), roleColor(ColorRole::primary), 22, this));
    title->addWidget(textLabel(QStringLiteral("Connection"), TextStyle::titleLarge, true, this));
    QLabel* number = textLabel(QStringLiteral("#%1").arg(connectionNumber), TextStyle::titleMedium, false, this);
    number->setObjectName(QStringLiteral("connectionNumber"));
    // font() returns a const reference, so the italic is set on a copy that is then handed back.
    QFont italic = number->font();
    italic.setItalic(true);
    number->setFont(italic);
    title->addWidget(number);
    title->addStretch(1);
    layout->addLayout(title);
    layout->addWidget(divider(this));
    auto* content = new QVBoxLayout;
    content->setSpacing(6);
    content->addWidget(taskPreview(source, this));
    content->addWidget(new HorizontalArrow(roleColor(ColorRole::primary), this), 0, Qt::AlignHCenter);
    content->addWidget(taskPreview(target, this));
    layout->addLayout(content);
    auto* buttons = new QHBoxLayout;
    QPushButton* remove = tintedButton(QStringLiteral("Delete"), roleColor(ColorRole::error), QStringLiteral("delete"), this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Enter presses OK, not Delete, unless another button has the focus.
    ok->setDefault(true);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(remove, &QPushButton::clicked, this, &ConnectionDetailDialog::askAndDelete);
    // The minimum leaves 280 - 20 - 20 = 240 pixels between the margins, exactly the fixed width
    // of the arrow.
    setMinimumWidth(280);
    setMaximumWidth(360);  // content 240..320 inside the margins
}

// The deletion is handed to confirm() as the action behind its "Delete" button; nothing is removed
// by the click on this dialog's own button.
void ConnectionDetailDialog::askAndDelete() {
    confirm(this, QStringLiteral("Delete Connection"), QStringLiteral("Are you sure you want to delete this connection?"),
            QStringLiteral("Delete"), true, QStringLiteral("deleteConnectionDialog"), [this] {
                // A std::exception from the callback ends the action before the accept is queued,
                // so the connection stays on view.
                try {
                    // Without the test an empty callback would throw std::bad_function_call, land
                    // in the catch below and keep the dialog open; with it the dialog simply
                    // closes.
                    if (onDelete_) onDelete_();
                } catch (const std::exception&) {
                    return;  // the detail dialog stays open
                }
                // After the question has closed: accepting deletes this dialog and the question with it.
                QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
            });
}

}  // namespace fernhollow::ui
