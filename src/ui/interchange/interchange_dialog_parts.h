#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fernhollow::ui {

class BusySpinner;

// A small modal box with a spinner and a text, which only the end of the work closes.
class WaitingDialog : public QDialog {
    Q_OBJECT
public:
    WaitingDialog(const QString& text, QWidget* parent);
    // Closes and deletes it.
    void finish();

protected:
    void reject() override {}
};

// The application's own (not the desktop's) file or folder chooser, opened with open(); `chosen`
// gets a non-blank pick. Tests find it by its object name.
void openChooser(QWidget* parent, const QString& objectName, const QString& title, const QString& start,
                 const QString& filter, bool folders, std::function<void(const QString&)> chosen);

// The right-aligned row of a selection dialog: "Cancel" and the default action, whose spinner
// (hidden at first) stands in place of its label while the dialog works.
struct DialogActionRow {
    QPushButton* cancel;
    QPushButton* action;
    BusySpinner* spinner;
};
DialogActionRow addDialogActionRow(QDialog* dialog, QVBoxLayout* column, const QString& actionText,
                                   const QString& cancelObjectName, const QString& actionObjectName);

// Hint text in the theme's muted colour, wrapped.
QLabel* mutedLabel(const QString& text, QWidget* parent);
// A thin horizontal rule.
QWidget* dividerLine(QWidget* parent);

}  // namespace fernhollow::ui
