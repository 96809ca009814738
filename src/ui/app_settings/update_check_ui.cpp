/*
 * Checks by hand for a newer version and tells the user the result. A press of the button locks it
 * and starts the check, which reads the page in the background and then shows either a message bar
 * or the update dialog. One completion callback travels the whole way, through the dialog too when
 * there is one, and its run unlocks the button. Widgets that may disappear during the wait are
 * held through QPointer and tested before use.
 */
#include "ui/app_settings/update_check_ui.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_update/app_update_check.h"
#include "core/models/app_settings.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/worker/background_task.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// Returns a reference to one function-local static, so assigning through it changes the opener for
// every later call in the process.
ExternalUrlOpener& externalUrlOpener() {
    static ExternalUrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

// `done` runs at once when the address is blank, after the message bar when there is no update to
// show, and only on closing when the dialog appears. It may therefore run before this function
// returns.
void performManualUpdateCheck(QWidget* context, const std::string& address, std::function<void()> done) {
    QPointer<QWidget> window(context->window());
    // No address is no failure of the network: say what is missing and where it goes.
    if (QString::fromStdString(address).trimmed().isEmpty()) {
        MessageBar::show(window,
                         QStringLiteral("No downloads page address is set. Enter it in Settings, under \"Downloads page "
                                        "address\", to check for updates."),
                         MessageBar::Kind::warning);
        if (done) done();
        return;
    }
    // The address is captured by value because the work outlives this call and the caller's
    // reference.
    runInBackground<ManualAppUpdateCheckOutcome>(
        context, [address] { return checkForAppUpdateNow(address); },
        [window, address, done](ManualAppUpdateCheckOutcome outcome) {
            // The window was destroyed during the check: there is nowhere to report, and `done` is
            // not run.
            if (!window) return;
            if (outcome.succeeded && outcome.hasUpdate && outcome.latestVersion) {
                // The dialog takes over `done`, so the return keeps it from running a second time
                // below.
                showAppUpdateAvailableDialog(window, *outcome.latestVersion, address, done);
                return;
            }
            if (outcome.succeeded) {
                MessageBar::show(window, QStringLiteral("You have the latest version (%1).").arg(q(applicationVersion())),
                                 MessageBar::Kind::success);
            } else {
                MessageBar::show(window, QStringLiteral("Could not check for updates. Please try again later."),
                                 MessageBar::Kind::error);
            }
            if (done) done();
        });
}

void showAppUpdateAvailableDialog(QWidget* context, const std::string& latestVersion, const std::string& address,
                                  std::function<void()> closed) {
    auto* dialog = new QDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = beginDialog(dialog, QStringLiteral("appUpdateAvailableDialog"), QStringLiteral("Update available"), 440);
    const QString lines = QStringLiteral("A newer version of Fernhollow is available.\n\nYour version: %1\nLatest version: %2\n\n"
                                         "Visit the downloads page to get the latest installer.")
                              .arg(q(applicationVersion()), q(latestVersion));
    auto* body = new QLabel(lines, dialog);
    body->setObjectName(QStringLiteral("appUpdateText"));
    body->setWordWrap(true);
    body->setFont(Theme::font(TextStyle::bodyMedium));
    column->addWidget(body);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("appUpdateLater"));
    auto* open = buttons->addButton(QStringLiteral("Open downloads page"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("appUpdateOpenDownloads"));
    open->setDefault(true);
    column->addWidget(buttons);
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(open, &QPushButton::clicked, dialog, [dialog, address] {
        externalUrlOpener()(QUrl(q(address)));
        dialog->accept();
    });
    // QDialog emits finished for accept and reject alike, so either button leads to `closed`.
    if (closed) QObject::connect(dialog, &QDialog::finished, dialog, [closed](int) { closed(); });
    OutsideClickCloser::install(dialog);
    // open() returns without waiting for an answer, which is why the handlers above hold copies of
    // `address` and `closed`.
    dialog->open();
}

CheckVersionNowButton::CheckVersionNowButton(std::function<std::string()> address, QWidget* parent)
    : QPushButton(parent), address_(std::move(address)) {
    // The style sheet below selects by this object name, so the two must change together.
    setObjectName(QStringLiteral("checkVersionNowButton"));
    const QString primary = Theme::css(Theme::instance().color(ColorRole::primary));
    // Outlined: the primary colour on the line and the text, the surface behind.
    setStyleSheet(QStringLiteral("QPushButton#checkVersionNowButton { background: transparent; color: %1; border: 1px solid %1;"
                                 " border-radius: 16px; padding: 6px 16px; font-weight: 600; }"
                                 "QPushButton#checkVersionNowButton:disabled { color: %2; border-color: %2; }")
                      .arg(primary, Theme::css(Theme::instance().disabledTextColor())));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    spinner_ = new BusySpinner(16, this);
    spinner_->hide();
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addStretch();
    // Sets the idle icon and text; it uses spinner_, so the spinner has to exist by now.
    setChecking(false);
    connect(this, &QPushButton::clicked, this, &CheckVersionNowButton::press);
}

void CheckVersionNowButton::press() {
    if (checking_) return;
    // Must come before the check starts: with a blank address the callback runs inside the call
    // below, and a later setChecking(true) would leave the button locked.
    setChecking(true);
    QPointer<CheckVersionNowButton> self(this);
    performManualUpdateCheck(this, address_(), [self] {
        if (!self) return;
        self->setChecking(false);
        emit self->checkFinished();
    });
}

void CheckVersionNowButton::setChecking(bool checking) {
    checking_ = checking;
    setEnabled(!checking);
    spinner_->setVisible(checking);
    const QColor color = Theme::instance().color(ColorRole::primary);
    setIcon(checking ? QIcon() : IconFont::icon(QStringLiteral("system_update"), color, 18));
    // The button paints its own text beneath the layout, so the leading spaces keep it clear of
    // the spinner at the left edge.
    setText(checking ? QStringLiteral("      Checking...") : QStringLiteral("Check version now"));
}

}  // namespace fernhollow::ui
