/*
 * Stacks a bold check box over a grey, wrapping subtitle and passes the box's toggled signal on as
 * its own. The check box holds the on/off state, and isOn() reads it from there.
 */
#include "ui/editors/switch_row.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace fernhollow::ui {

SwitchRow::SwitchRow(const QString& title, bool on, const char* objectName, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    box_ = new QCheckBox(title);
    box_->setObjectName(objectName);
    box_->setChecked(on);
    QFont font = box_->font();
    font.setBold(true);
    box_->setFont(font);
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QString(objectName) + "Subtitle");
    subtitle_->setWordWrap(true);
    subtitle_->setStyleSheet("color: gray; font-size: 12px;");
    // Under the title text, not under the check mark.
    subtitle_->setContentsMargins(box_->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                      box_->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                  0, 0, 0);
    subtitle_->hide();
    column->addWidget(box_);
    column->addWidget(subtitle_);
    // Connected after setChecked, so the initial state is not announced as a change.
    connect(box_, &QCheckBox::toggled, this, &SwitchRow::toggled);
}

bool SwitchRow::isOn() const { return box_->isChecked(); }

// An empty text hides the label, so it takes no room under the title; the next non-empty text
// shows it again.
void SwitchRow::setSubtitle(const QString& text) {
    subtitle_->setText(text);
    subtitle_->setVisible(!text.isEmpty());
}

QString SwitchRow::subtitle() const { return subtitle_->text(); }

}  // namespace fernhollow::ui
