#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "core/run_control/sql_code_generator_handler.h"

class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

class DatabaseWorker;

// Where "Save as SQL Script" keeps the script.
struct SqlCodeSaveContext {
    bool ownProjectMode = true;
    std::optional<std::string> projectDatabasePath;
    std::string projectName;
    std::function<void()> metadataReload;  // the sidebar lists the new script
    // The save-file dialog; replaced by tests. Returns the chosen path or empty.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseFile;
};

// "Generated SQL Code": the script a run of the flow would execute, selectable, with Close and
// "Save as SQL Script".
class SqlCodeDialog : public QDialog {
    Q_OBJECT
public:
    SqlCodeDialog(DatabaseWorker& worker, QString script, SqlCodeSaveContext context, QWidget* parent);
    QPlainTextEdit* scriptView() const { return view_; }
    QPushButton* saveButton() const { return save_; }

    // Generates on the database thread, then opens the dialog, or shows the error in a red bar.
    static void generateAndShow(DatabaseWorker& worker, QWidget* parent, SqlCodeGenerationInput input,
                                SqlCodeSaveContext context);

private:
    void saveAsScript();

    DatabaseWorker& worker_;
    QString script_;
    SqlCodeSaveContext context_;
    QPlainTextEdit* view_;
    QPushButton* save_;
};

}  // namespace fernhollow::ui
