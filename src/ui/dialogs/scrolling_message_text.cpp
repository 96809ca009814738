#include "ui/dialogs/scrolling_message_text.h"

#include <algorithm>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace fernhollow::ui {

void scrollInformativeText(QMessageBox* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0) return;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 640);

    auto* area = new QScrollArea(box);
    area->setObjectName(QStringLiteral("messageTextScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box sets its own label's size policy whenever it sizes itself, which would keep the label
    // wider than the area: a copy of the text wraps to the area's width, the box's own label (which
    // the box still reads its informative text from) stays hidden.
    auto* shown = new QLabel(label->text());
    shown->setObjectName(QStringLiteral("messageTextShown"));
    shown->setTextFormat(label->textFormat());
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(label->textInteractionFlags());
    QSizePolicy wraps(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    shown->setSizePolicy(wraps);
    grid->removeWidget(label);
    label->hide();
    const int bar = area->verticalScrollBar()->sizeHint().width();
    // As wide as its longest line where the screen allows, and as high as the text up to half the
    // screen; the box sizes itself around that.
    QLabel unwrapped(label->text());
    unwrapped.setTextFormat(label->textFormat());
    const int width = std::min(unwrapped.sizeHint().width(), room.width() / 2) + bar;
    const int height = std::min(shown->heightForWidth(width - bar), room.height() / 2);
    area->setWidget(shown);
    area->setMinimumSize(width, std::max(height, shown->fontMetrics().lineSpacing()));
    grid->addWidget(area, row, column, rowSpan, columnSpan);
}

}  // namespace fernhollow::ui
