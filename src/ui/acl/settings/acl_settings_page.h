#pragma once

#include <functional>

#include <QDialog>

#include "ui/acl/settings/acl_settings_section.h"

namespace fernhollow {
class AppSettings;
}

namespace fernhollow::ui {

class MainWindow;
class ShellController;

// The "ACL Settings" screen over the settings object it is given. It closes with the result true
// (accepted) after a successful save; leaving it otherwise (its Close button, Escape) gives none
// (rejected). It keeps inside the window it opens over.
class AclSettingsPage : public QDialog {
    Q_OBJECT
public:
    AclSettingsPage(AppSettings& settings, AclSettingsSection::Services services, QWidget* parent = nullptr);
    AclSettingsSection* section() const { return section_; }

    // Opens it (open(), deleted when closed); `accepted` runs after a successful save.
    static AclSettingsPage* open(QWidget* parent, AppSettings& settings, std::function<void()> accepted,
                                 AclSettingsSection::Services services = AclSettingsSection::Services::standard());
    static constexpr int kPreferredHeight = 760;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AclSettingsSection* section_;
};

// Tools > ACL Settings, the setup guide's row and the window's showSettings hook: the screen over
// the shell's settings, which the shell reloads after a save.
void installAclSettings(MainWindow& window, ShellController& shell);

}  // namespace fernhollow::ui
