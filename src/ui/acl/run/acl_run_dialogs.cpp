/*
 * Asks the user about problems around an ACL run without blocking the caller. The public functions
 * choose the texts and buttons and hand them to one helper that creates, names and opens the
 * dialog. Where the answer matters, a callback waits on the dialog's finished signal and runs only
 * for the confirm button.
 */
#include "ui/acl/run/acl_run_dialogs.h"

#include "ui/dialogs/choice_dialog.h"

namespace fernhollow::ui::acl_run_dialogs {
namespace {

// Counting up from 300 gives 300, 301 and 302, clear of QDialog's own results 0 (rejected) and 1
// (accepted).
enum Answer { ok = 300, cancel, confirm };

// Returns while the dialog is still open, so a caller can connect to finished afterwards. The
// pointer must not be kept, as closing deletes the dialog.
ChoiceDialog* openChoice(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
                         const std::vector<ChoiceDialog::Button>& buttons, int rejectResult) {
    auto* dialog = new ChoiceDialog(title, text, buttons, rejectResult, parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace

void settingsProblem(QWidget* parent, bool executableMissing, std::function<void()> openSettings) {
    const QString title = executableMissing ? QStringLiteral("ACL Executable Error") : QStringLiteral("ACL Settings Error");
    const QString text =
        executableMissing
            ? QStringLiteral("ACL executable not found at the configured path. Please check App Settings.")
            : QStringLiteral("ACL executable path is not set. Please configure it in App Settings.");
    auto* dialog = openChoice(parent, QStringLiteral("aclSettingsErrorDialog"), title, text,
                              {{QStringLiteral("OK"), ok, false, QStringLiteral("okButton")},
                               {QStringLiteral("Go to App Settings"), confirm, true, QStringLiteral("goToSettingsButton")}},
                              ok);
    // The dialog is also the context object, so the connection and the callback it holds go away
    // with it. An empty callback is allowed and does nothing.
    QObject::connect(dialog, &QDialog::finished, dialog, [openSettings = std::move(openSettings)](int answer) {
        if (answer == confirm && openSettings) openSettings();
    });
}

void alreadyRunning(QWidget* parent, std::function<void()> go) {
    const QString text = QStringLiteral(
        "ACLWin.exe is currently running. The script will be inserted into the project file, but ACL may not "
        "automatically load the updated script.\n\nWould you like to continue anyway? You may need to manually "
        "reload the script in ACL.");
    auto* dialog = openChoice(parent, QStringLiteral("aclAlreadyRunningDialog"), QStringLiteral("ACL Already Running"),
                              text,
                              {{QStringLiteral("Cancel"), cancel, false, QStringLiteral("cancelButton")},
                               {QStringLiteral("Continue"), confirm, true, QStringLiteral("continueButton")}},
                              cancel);
    QObject::connect(dialog, &QDialog::finished, dialog, [go = std::move(go)](int answer) {
        if (answer == confirm && go) go();
    });
}

// The button and the reject result are both `ok`, as no caller waits for an answer.
void notice(QWidget* parent, const QString& objectName, const QString& title, const QString& text) {
    openChoice(parent, objectName, title, text, {{QStringLiteral("OK"), ok, true, QStringLiteral("okButton")}}, ok);
}

}  // namespace fernhollow::ui::acl_run_dialogs
