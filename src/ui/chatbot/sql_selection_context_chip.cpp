/*
 * Builds a rounded strip holding a fixed "SQL" mark, a text label and a small close button. A
 * click on the close button is passed on as cleared() and changes nothing here: the label keeps
 * its text and the strip stays visible until whoever listens acts.
 */
#include "ui/chatbot/sql_selection_context_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

SqlSelectionContextChip::SqlSelectionContextChip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sqlSelectionChip"));
    setAttribute(Qt::WA_StyledBackground);
    // The object-name selector keeps the background and the radius on the strip itself; without it
    // the labels and the button would inherit them.
    setStyleSheet(QStringLiteral("#sqlSelectionChip { background: %1; border-radius: 12px; }")
                      .arg(Theme::css(Theme::instance().color(ColorRole::secondaryContainer))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 4, 2);
    row->setSpacing(4);
    auto* icon = new QLabel(QStringLiteral("SQL"), this);
    icon->setFont(Theme::font(TextStyle::bodySmall));
    row->addWidget(icon);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("sqlSelectionChipLabel"));
    label_->setFont(Theme::font(TextStyle::bodySmall));
    row->addWidget(label_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("sqlSelectionChipClose"));
    close_->setText(QStringLiteral("\u00d7"));
    close_->setToolTip(QStringLiteral("Remove the highlighted SQL"));
    close_->setAutoRaise(true);
    row->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &SqlSelectionContextChip::cleared);
}

void SqlSelectionContextChip::setLabel(const QString& label) {
    label_->setText(label);
    // The tooltip repeats the text so that a label cut off in a narrow panel can still be read.
    label_->setToolTip(label);
}

QString SqlSelectionContextChip::label() const { return label_->text(); }

}  // namespace fernhollow::ui
