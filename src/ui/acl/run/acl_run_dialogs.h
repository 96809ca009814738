#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace fernhollow::ui::acl_run_dialogs {

// Each opens without blocking and is deleted when closed.

// "ACL Settings Error" (no executable configured) or "ACL Executable Error" (none at the
// configured path): "OK", and "Go to App Settings", which calls `openSettings`.
void settingsProblem(QWidget* parent, bool executableMissing, std::function<void()> openSettings);
// "ACL Already Running": "Cancel" and "Continue"; only "Continue" calls `go`.
void alreadyRunning(QWidget* parent, std::function<void()> go);
// A question of one button "OK": "ACL Must Be Closed", "ACL Launch Error".
void notice(QWidget* parent, const QString& objectName, const QString& title, const QString& text);

}  // namespace fernhollow::ui::acl_run_dialogs
