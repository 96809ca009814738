#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

class QLineEdit;

namespace fernhollow::ui {

// "Import Alteryx flow": the counts of the converted workflow and the name the flow gets, asked
// before anything is written to the project. A blank field confirms the proposed name.
class AlteryxImportNameDialog : public QDialog {
    Q_OBJECT
public:
    AlteryxImportNameDialog(const QString& defaultName, int taskCount, int commentCount, int reviewCount,
                            QWidget* parent = nullptr);

    // "7 QXJ task(s) · 2 Comment(s) · 3 item(s) to review after import"; the review part only
    // when there is something to review.
    static QString summaryLine(int taskCount, int commentCount, int reviewCount);

    QLineEdit* field() const { return field_; }
    // The confirmed name (trimmed, or the default for a blank field).
    const QString& name() const { return name_; }

private:
    void confirm();

    QString defaultName_;
    QLineEdit* field_;
    QString name_;
};

// Opens the dialog without blocking; `done` gets the chosen name, or nothing when cancelled.
AlteryxImportNameDialog* showAlteryxImportNameDialog(QWidget* parent, const QString& defaultName, int taskCount,
                                                     int commentCount, int reviewCount,
                                                     std::function<void(std::optional<QString>)> done);

}  // namespace fernhollow::ui
