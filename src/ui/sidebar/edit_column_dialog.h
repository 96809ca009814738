/*
 * Declares a dialog that edits one column's name and type and hands the outcome back as a
 * TableSchemaColumnEdit; the accessors let a caller read or drive its widgets from outside.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/sql_utils/column_type_utils.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace fernhollow::ui {

// "Edit field": a column's wanted name and type; a text column that becomes a date or date-time
// also gets the text format, proposed from a sample of its values.
class EditColumnDialog : public QDialog {
    Q_OBJECT
public:
    using SampleLoader = std::function<void(const std::string& column, std::function<void(std::optional<std::vector<std::string>>)>)>;

    // `otherNames` must leave out the column's own name, or submitting it unchanged is refused as
    // a duplicate.
    EditColumnDialog(const TableSchemaColumnEdit& column, std::vector<std::string> otherNames, SampleLoader loadSamples,
                     QWidget* parent = nullptr);

    // Complete only after the dialog was accepted: the type is written as the user picks it, the
    // name not before submit succeeds.
    const TableSchemaColumnEdit& result() const { return result_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* dateFormatBox() const { return dateFormat_; }
    QComboBox* dateTimeFormatBox() const { return dateTimeFormat_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* okButton() const { return ok_; }
    bool isInferring() const { return inferring_; }

private:
    void onTypeChanged(int index);
    void infer(bool dateTime);
    void refresh();
    void submit();

    // The edit as it was opened; its oldType decides whether a text format is needed.
    TableSchemaColumnEdit column_;
    TableSchemaColumnEdit result_;
    std::vector<std::string> otherNames_;
    SampleLoader loadSamples_;
    bool inferring_ = false;
    QLineEdit* name_;
    QComboBox* type_;
    QLabel* dateFormatLabel_;
    QComboBox* dateFormat_;
    QLabel* dateTimeFormatLabel_;
    QComboBox* dateTimeFormat_;
    QProgressBar* progress_;
    QLabel* error_;
    QPushButton* ok_;
};

}  // namespace fernhollow::ui
