/*
 * Shows the ACL settings section as a scrollable dialog of its own and hooks it into the window. A
 * successful save in the section accepts the dialog, which runs the caller's callback; the
 * installed handlers use that to have the shell reload its settings. Closing any other way rejects
 * the dialog and skips the callback.
 */
#include "ui/acl/settings/acl_settings_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/models/app_settings.h"
#include "core/shell/shell_command.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"

namespace fernhollow::ui {
namespace {
constexpr int kSectionWidth = 680;
}

AclSettingsPage::AclSettingsPage(AppSettings& settings, AclSettingsSection::Services services, QWidget* parent)
    : QDialog(parent) {
    auto* column = beginDialog(this, QStringLiteral("aclSettingsPage"), QStringLiteral("ACL Settings"));
    // 680 + 80 makes the dialog 760 wide, as high as it is wide before it is fitted into the
    // window.
    resize(kSectionWidth + 80, kPreferredHeight);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aclSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(0, 8, 0, 8);
    section_ = new AclSettingsSection(settings, std::move(services), body);
    section_->setMaximumWidth(kSectionWidth);
    centre->addWidget(section_);  // a widget narrower than its cell is centred in it
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // A way back without saving: edits not saved are dropped (the switch saves itself).
    connect(addCloseFooter(this, column), &QPushButton::clicked, this, &QDialog::reject);
    connect(section_, &AclSettingsSection::saved, this, &QDialog::accept);
}

void AclSettingsPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done on each show, so the size follows the window as it is at that moment.
    fitDialogIntoWindow(this, kPreferredHeight);
}

AclSettingsPage* AclSettingsPage::open(QWidget* parent, AppSettings& settings, std::function<void()> accepted,
                                       AclSettingsSection::Services services) {
    auto* page = new AclSettingsPage(settings, std::move(services), parent);
    page->setAttribute(Qt::WA_DeleteOnClose);
    connect(page, &QDialog::accepted, page, [accepted = std::move(accepted)] {
        if (accepted) accepted();
    });
    // Qualified because the static open() of this class hides the one of QDialog.
    page->QDialog::open();
    return page;
}

void installAclSettings(MainWindow& window, ShellController& shell) {
    // Both references must outlive the handlers. The settings object is looked up on each call, so
    // the screen edits the one the shell holds then.
    const auto show = [&window, &shell] {
        AclSettingsPage::open(&window, shell.rootState().settings(), [&shell] { shell.reloadSettings(); });
    };
    window.actions().setHandler(ShellCommand::aclSettings, show);
    window.aclHooks().showSettings = show;
}

}  // namespace fernhollow::ui
