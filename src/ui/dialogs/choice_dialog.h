#pragma once

#include <functional>
#include <vector>

#include <QDialog>

class QLabel;

namespace fernhollow::ui {

// A modal question with a title, a text and a row of buttons, each closing the dialog with its
// own result (QDialog::done(result)); Escape and closing the window give `rejectResult`. An error
// line can be shown above the buttons (a failed save, for example).
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString text;
        int result;
        bool primary = false;
        QString objectName;
    };
    ChoiceDialog(const QString& title, const QString& text, const std::vector<Button>& buttons, int rejectResult,
                 QWidget* parent = nullptr);

    void setError(const QString& error);
    QString errorText() const;

protected:
    void reject() override;

private:
    int rejectResult_;
    QLabel* error_;
};

// Opens (window-modal, deleted when closed) a question whose confirming button destroys
// something: "Cancel" and the confirming button in the error colour. `onConfirm` runs only when
// that button closed it.
ChoiceDialog* askDestructive(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
                             const QString& confirmLabel, const QString& confirmObjectName,
                             std::function<void()> onConfirm);

// The questions of closing and exiting, with their results.
namespace closing_dialogs {
enum Result { cancel = 100, discard, save, exit, saveAndExit, stop };
ChoiceDialog* exitApplication(QWidget* parent);
ChoiceDialog* saveChanges(QWidget* parent);
ChoiceDialog* closeWhileRunning(bool exiting, QWidget* parent);
}  // namespace closing_dialogs

}  // namespace fernhollow::ui
