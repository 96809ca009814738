#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "core/records/acl_field.h"
#include "core/models/flexible_date_parse_spec.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fernhollow::ui {

class DatabaseWorker;
class DateFormatPickerPanel;

// "Parse to date": builds a DATE or TIMESTAMP expression from a source field and a format, with
// a format suggested from the table's sample values (read on the database worker). "Insert"
// emits `inserted` with the previewed expression.
class ParseToDateDialog : public QDialog {
    Q_OBJECT
public:
    ParseToDateDialog(std::vector<AclField> fields, DatabaseWorker* database, std::optional<std::string> dbPath,
                      std::optional<std::string> tableName, QWidget* parent = nullptr);

    QString preview() const;
    QComboBox* fieldBox() const { return fieldBox_; }
    QRadioButton* timestampButton() const { return timestamp_; }
    DateFormatPickerPanel* panel() const { return panel_; }
    QPushButton* insertButton() const { return insert_; }
    QString statusText() const { return status_; }

signals:
    void inserted(const QString& expression);

private:
    bool canSample() const;
    void runSuggest();
    void refresh();

    std::vector<AclField> fields_;
    DatabaseWorker* database_;
    std::optional<std::string> dbPath_;
    std::optional<std::string> table_;
    std::optional<std::string> fieldName_;
    bool asTimestamp_ = false;
    FlexibleDateParseSpec spec_;
    std::optional<std::string> suggested_;
    QString status_;
    bool suggesting_ = false;
    QComboBox* fieldBox_;
    QRadioButton* timestamp_;
    DateFormatPickerPanel* panel_;
    QLabel* previewHeading_;
    QLabel* previewText_;
    QPushButton* insert_;
};

}  // namespace fernhollow::ui
