#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace fernhollow::ui {

// Asks for a new script's name and an optional description. "Save" only closes with a name
// that is not blank.
class SaveScriptDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString prompt;           // the line above the name, or none
        QString descriptionLabel;
        QString footer;           // "<n> characters", or none
    };
    SaveScriptDialog(const Texts& texts, QWidget* parent = nullptr);
    QString name() const;
    QString description() const;
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }

private:
    QLineEdit* name_;
    QPlainTextEdit* description_;
};

}  // namespace fernhollow::ui
