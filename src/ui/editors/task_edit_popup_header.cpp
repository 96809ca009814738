/*
 * Lays out one row with the kind's glyph, its name in bold and the title in italics, above a
 * horizontal line. Icon, name and colour come from the style of the task type; the colour is
 * adjusted against the theme's card colour. Everything is worked out once, in the constructor.
 */
#include "ui/editors/task_edit_popup_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/models/analytics_task.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

TaskEditPopupHeader::TaskEditPopupHeader(TaskType taskType, const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName("taskEditPopupHeader");
    const TaskTypeStyle style = TaskTypeInfo::getStyle(taskType);
    // The kind's own colour, lifted where the dark dialog would swallow it.
    const QColor color = legibleOn(QColor::fromRgba(opaque(style.color)), Theme::instance().color(ColorRole::card));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* glyph = new QLabel;
    glyph->setObjectName("headerGlyph");
    // Drawn for the screen's pixel ratio, so the 24 pixel glyph stays sharp on a scaled display.
    glyph->setPixmap(IconFont::pixmap(QString::fromStdString(style.icon), color, 24, devicePixelRatioF()));
    glyph->setFixedSize(24, 24);
    row->addWidget(glyph);

    auto* kind = new QLabel(QString::fromStdString(style.name) + " Task - ");
    kind->setObjectName("headerKind");
    QFont kindFont = kind->font();
    kindFont.setPixelSize(18);
    kindFont.setBold(true);
    kind->setFont(kindFont);
    row->addWidget(kind);

    auto* name = new QLabel(title);
    name->setObjectName("headerTitle");
    QFont nameFont = name->font();
    nameFont.setPixelSize(16);
    nameFont.setItalic(true);
    name->setFont(nameFont);
    // QLabel guesses the format by default; plain text makes a title such as "<b>Q1</b>" appear
    // exactly as written.
    name->setTextFormat(Qt::PlainText);
    // The stretch gives the title all the spare width, which keeps the glyph and the kind together
    // at the left.
    row->addWidget(name, 1);
    column->addLayout(row);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // palette(mid) takes the line's colour from the widget's palette instead of fixing one.
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);
}

}  // namespace fernhollow::ui
