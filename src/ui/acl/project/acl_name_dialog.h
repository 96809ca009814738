#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fernhollow::ui {

// A name for a flow or script of an ACL project: the confirm button and Enter test the trimmed
// text with `problem` (the error to show, or "" when the name is fine); an error keeps the dialog
// open and shows under the field until the next edit.
class AclNameDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString fieldLabel;
        QString hint;
        QString initial;
        QString confirm;
    };
    AclNameDialog(const Texts& texts, std::function<QString(const QString& trimmed)> problem, QWidget* parent);

    QString name() const;
    QLineEdit* field() const { return field_; }
    QLabel* errorLine() const { return error_; }
    QPushButton* confirmButton() const { return confirm_; }

    // Opens the dialog (window-modal, deleted when closed); `onName` gets the trimmed name.
    static AclNameDialog* ask(QWidget* parent, const Texts& texts, std::function<QString(const QString&)> problem,
                              std::function<void(const QString&)> onName);

private:
    void submit();

    std::function<QString(const QString&)> problem_;
    QLineEdit* field_;
    QLabel* error_;
    QPushButton* confirm_;
};

}  // namespace fernhollow::ui
