#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// A name dialog: "Cancel" closes without effect; the confirming button (and Enter) closes only
// when the trimmed name is not empty. Opened with open(); `accepted` hands over the trimmed name.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const QString& title, const QString& prompt, const QString& fieldLabel, const QString& text,
               const QString& confirmLabel, QWidget* parent, const QString& hint = QString());
    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QString name() const;
    // Enter in the field confirms unless turned off (the flow rename dialog).
    void setSubmitOnEnter(bool submit);
    // A line below the field that says what else the change does.
    void setNote(const QString& text);
    static NameDialog* ask(QWidget* parent, const QString& title, const QString& prompt, const QString& fieldLabel,
                           const QString& text, const QString& confirmLabel,
                           std::function<void(const QString&)> onName, const QString& hint = QString());

private:
    void submit();
    QLineEdit* field_;
    QPushButton* confirm_;
    bool submitOnEnter_ = true;
};

// A yes/no question with a named confirming button, red when it destroys something. `detail`,
// when given, is shown selectable in a monospace box (a statement about to run).
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel, bool destructive,
                  QWidget* parent, const QString& detail = QString());
    QPushButton* confirmButton() const { return confirm_; }
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                              bool destructive, std::function<void()> onYes, const QString& detail = QString());

private:
    QPushButton* confirm_;
};

}  // namespace fernhollow::ui
