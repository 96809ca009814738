#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

class DatabaseWorker;

// The "Manual SQL Code" dialog: SQL typed (or brought from the command log) and run once.
class ManualSqlDialog : public QDialog {
    Q_OBJECT
public:
    explicit ManualSqlDialog(const QString& initialSql, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }
    QString trimmedSql() const;

private:
    QPlainTextEdit* editor_;
    QPushButton* execute_;
};

// Where a manual run reads and writes, and what the page does afterwards.
struct ManualSqlContext {
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> aclProjectPath;
    std::function<void()> refresh;  // the page's reload after ad-hoc SQL
};

// Runs SQL text as manual SQL on the database thread and reports it: progress, the failed
// statement's dialog, "SQL Execution Complete" with the results, then the green bar.
class ManualSqlRunner {
public:
    static void execute(DatabaseWorker& worker, QWidget* parent, const std::string& sql, ManualSqlContext context,
                        std::function<void()> finished = {});
    // Opens the dialog (prefilled when given); Execute runs the trimmed text.
    static ManualSqlDialog* showDialog(DatabaseWorker& worker, QWidget* parent, ManualSqlContext context,
                                       const QString& initialSql = {});
};

}  // namespace fernhollow::ui
