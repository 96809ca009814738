#pragma once

#include <set>
#include <string>

#include <QDialog>

#include "core/variables/session_variable_display.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace fernhollow::ui {

class DatabaseWorker;
class OutsideClickCloser;

// "Insert variable": the project's plain session variables (flow names such as vAvg.Task002 are
// left out), searchable; choosing one closes it with "{{name}}" (`picked`).
class DuckDbVariableInsertPicker : public QDialog {
    Q_OBJECT
public:
    explicit DuckDbVariableInsertPicker(DatabaseWorker& database, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    void pickRow(int row);

signals:
    void picked(const QString& placeholder);

private:
    void rebuild();

    std::vector<session_variables::DisplayRow> entries_;
    std::vector<session_variables::DisplayRow> shown_;
    QString error_;
    bool loading_ = true;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* message_;
};

// F2 or "{{" in a table-name field opens the insert picker; the choice lands at the caret.
// A blank path still consumes F2 and shows nothing.
class DuckDbVariableF2Scope : public QObject {
    Q_OBJECT
public:
    DuckDbVariableF2Scope(QWidget* field, DatabaseWorker* database, std::string projectPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();
    QWidget* field_;
    DatabaseWorker* database_;
    std::string projectPath_;
};

// "System variables" (or "Variables from this run"): the session variables of the project with
// copy buttons and "Delete all" (RESET VARIABLE for each plain name). Opened by
// showDuckDbVariablesDialog, which reads the rows first; nothing opens for an empty path.
class DuckDbVariablesDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::vector<std::string> featured;  // in the order the run set them, without repeats
        bool preferFeaturedOnly = false;
        QString contextHint;
    };
    DuckDbVariablesDialog(DatabaseWorker& database, std::string projectPath, std::vector<session_variables::DisplayRow> rows,
                          Options options, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }
    QPushButton* deleteAllButton() const { return deleteAll_; }
    // Runs the resets without asking (the "Delete all" question's yes).
    void resetAll();

private:
    void rebuild();
    void setBusy(bool busy);
    void copyToClipboard(const QString& text, bool variableName);

    DatabaseWorker& database_;
    std::string projectPath_;
    std::vector<session_variables::DisplayRow> rows_;
    Options options_;
    bool showAll_ = true;
    QVBoxLayout* body_;
    QTableWidget* table_ = nullptr;
    QPushButton* deleteAll_;
    QPushButton* close_;
    OutsideClickCloser* outside_ = nullptr;
};

// Reads the rows on the worker, then opens the dialog (or shows why it could not, on `onError`).
void showDuckDbVariablesDialog(QWidget* parent, DatabaseWorker& database, const std::string& projectPath,
                               DuckDbVariablesDialog::Options options = {},
                               std::function<void(const QString&)> onError = {});

class MainWindow;
// Edit > Display variables: the open project's session variables, in the own mode.
void installDisplayVariablesCommand(MainWindow& window);

}  // namespace fernhollow::ui
