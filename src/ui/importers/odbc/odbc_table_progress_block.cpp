/*
 * Shows the import of one table as a title, a bar, a status line and, after a failure, the error
 * with a Retry button. The constructor builds the widgets, and display() sets their content from
 * the progress it is given without keeping a copy, so it can be called again for each new state. A
 * click on Retry is only passed on as retryRequested.
 */
#include "ui/importers/odbc/odbc_table_progress_block.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace odbc_table_progress_block_detail {

// The bar runs over a fixed scale instead of row counts, so one step is a tenth of a percent
// whatever the table's size.
constexpr int kBarSteps = 1000;

}  // namespace odbc_table_progress_block_detail

using odbc_table_progress_block_detail::kBarSteps;

OdbcTableProgressBlock::OdbcTableProgressBlock(int index, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("odbcProgressBlock_%1").arg(index));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("odbcProgressTitle"));
    QFont font = title_->font();
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("odbcProgressBar"));
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("odbcProgressStatus"));
    status_->setWordWrap(true);
    auto* errorRow = new QHBoxLayout;
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("odbcProgressError"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    retry_ = new QPushButton(QStringLiteral("Retry"));
    retry_->setObjectName(QStringLiteral("odbcProgressRetry"));
    retry_->setIcon(IconFont::icon(QStringLiteral("refresh"), Theme::instance().color(ColorRole::onPrimary), 18));
    errorRow->addWidget(error_, 1);
    errorRow->addWidget(retry_, 0, Qt::AlignTop);
    layout->addWidget(title_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addLayout(errorRow);
    connect(retry_, &QPushButton::clicked, this, &OdbcTableProgressBlock::retryRequested);
}

void OdbcTableProgressBlock::display(const OdbcTableImportProgress& progress, bool retryEnabled) {
    title_->setText(q(progress.sourceTable) + QStringLiteral(" \u2192 ") + q(progress.destinationTable));
    // A fraction of 0.4567 becomes 456.7 and is rounded to step 457. QProgressBar ignores a value
    // outside its range, so the fraction has to lie between 0 and 1 for the bar to follow it.
    bar_->setValue(static_cast<int>(std::lround(progress.progressFraction() * kBarSteps)));
    // The line break belongs to the notice, so a status without one gets no blank second line.
    const QString notice = progress.done && !progress.notice.empty() ? QStringLiteral("\n") + q(progress.notice) : QString();
    status_->setText(q(progress.statusLine()) + notice);
    // Set on each call, so progress without an error hides the message and the button left from a
    // failed try.
    error_->setVisible(progress.error.has_value());
    error_->setText(q(progress.error.value_or("")));
    retry_->setVisible(progress.error.has_value());
    retry_->setEnabled(retryEnabled);
}

}  // namespace fernhollow::ui
