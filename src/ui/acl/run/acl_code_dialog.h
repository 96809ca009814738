#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "core/acl_run/acl_flow_script.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

// What the code dialog works from and calls back into the page with.
struct AclCodeDialogContext {
    acl_run::AclFlowScriptInput input;
    std::function<void()> reload;  // the project's lists after a script was stored
    std::function<void()> run;     // the canvas flow in the ACL program
};

// "Generated ACL Code": the script of the canvas flow as the ACL program would run it, less the
// lines only the application's runs need; Close, "Save As ACL Script" and "Run in ACL".
class AclCodeDialog : public QDialog {
    Q_OBJECT
public:
    AclCodeDialog(std::string script, AclCodeDialogContext context, QWidget* parent);

    // Generates the script and opens the dialog over `parent`, or shows the failure in a red bar.
    static void generateAndShow(QWidget* parent, AclCodeDialogContext context);

    QPlainTextEdit* scriptView() const { return view_; }

private:
    void saveAsScript();

    std::string shown_;
    AclCodeDialogContext context_;
    QPlainTextEdit* view_;
};

// "Save As Script": the name of the script to store. "Save" accepts a name that is not blank and
// gives it trimmed; Enter does not confirm.
class SaveAclScriptDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveAclScriptDialog(QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_;
};

}  // namespace fernhollow::ui
