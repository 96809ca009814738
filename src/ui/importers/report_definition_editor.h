#pragma once

#include <QWidget>

#include "core/print_report/report_reader_controller.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

class ReportAclCodeView;

// The reader's definition as code under its preview. In the application's own mode: the
// definition JSON in an editor that follows the reader until the user edits it, with Reset,
// Apply (a definition or a logged IMPORT PRINT REPORT command) and Copy JSON. In ACL mode: the
// IMPORT PRINT command, read-only, with Copy ACL code.
class ReportDefinitionEditor : public QWidget {
    Q_OBJECT
public:
    ReportDefinitionEditor(ReportReaderController& controller, bool aclMode, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    const QString& errorText() const { return errorText_; }
    bool isEdited() const { return edited_; }
    // Refills the text from the reader unless the user is editing it (or always, with force).
    void syncFromController(bool force = false);
    // The pointer moved on or off a preview column: in ACL mode its field's clause is highlighted.
    void refreshHover();
    // The ACL command's view; null in the application's own mode.
    ReportAclCodeView* aclCode() const { return aclCode_; }
    void apply();
    void reset();

private:
    void showError(const QString& text);
    void flash(const QString& text);

    ReportReaderController& controller_;
    bool aclMode_;
    bool edited_ = false;
    bool syncing_ = false;
    QString errorText_;
    QPlainTextEdit* editor_;
    ReportAclCodeView* aclCode_ = nullptr;
    QString aclText_;  // the command last shown, so a hover does not rebuild it
    QPushButton* reset_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace fernhollow::ui
