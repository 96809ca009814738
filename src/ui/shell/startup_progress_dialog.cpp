/*
 * Builds a modal dialog with a spinner, a title, a message line and a busy bar, and moves it once
 * from running to complete. The flag complete_ guards that step, and the dialog then closes itself
 * through done(), since reject() is overridden to do nothing.
 */
#include "ui/shell/startup_progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

StartupProgressDialog::StartupProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("startupProgressDialog"));
    setWindowTitle(QStringLiteral("Starting Application"));
    setModal(true);
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    indicator_ = new QStackedWidget(this);
    // The page order matters: the spinner is page 0 and shows first, and complete() switches to
    // page 1, the check mark.
    indicator_->addWidget(new BusySpinner(48, indicator_, 4));
    auto* check = new QLabel(indicator_);
    // The success colour is read once here, so a later theme change does not recolour the check.
    check->setPixmap(IconFont::pixmap(QStringLiteral("check_circle"), Theme::instance().color(ColorRole::success), 48,
                                      devicePixelRatioF()));
    check->setAlignment(Qt::AlignCenter);
    indicator_->addWidget(check);
    indicator_->setFixedHeight(48);
    column->addWidget(indicator_);
    column->addSpacing(24);
    title_ = new QLabel(QStringLiteral("Starting Application"), this);
    title_->setObjectName(QStringLiteral("startupTitle"));
    QFont titleFont = Theme::font(TextStyle::bodyLarge);
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    column->addSpacing(16);
    message_ = new QLabel(QStringLiteral("Loading application settings..."), this);
    message_->setObjectName(QStringLiteral("startupMessage"));
    message_->setFont(Theme::font(TextStyle::bodyMedium));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    column->addWidget(message_);
    column->addSpacing(24);
    bar_ = new QProgressBar(this);
    // An equal minimum and maximum of 0 puts the bar into its busy mode, with no percentage.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    column->addWidget(bar_);
}

void StartupProgressDialog::updateMessage(const QString& message) { message_->setText(message); }

void StartupProgressDialog::complete() {
    // A repeated call must not start a second closing timer.
    if (complete_) return;
    complete_ = true;
    indicator_->setCurrentIndex(1);
    title_->setText(QStringLiteral("Startup Complete"));
    bar_->hide();
    // With the dialog as context object, the call is dropped if the dialog is destroyed within the
    // 500 ms.
    QTimer::singleShot(500, this, [this] { done(QDialog::Accepted); });
}

QString StartupProgressDialog::title() const { return title_->text(); }
QString StartupProgressDialog::message() const { return message_->text(); }

}  // namespace fernhollow::ui
