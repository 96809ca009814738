#pragma once

#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "core/acl_log/acl_log_entries.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace fernhollow::ui {

class AclLogRowsModel;

// The log view of ACL mode: one log file of the open project, its commands by date and by table
// opening, and the picked commands saved as a new script of the project. The file is read off the
// UI thread, so a large log does not stop the window.
class AclLogViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollToEndDelayMs = 100;

    explicit AclLogViewer(QWidget* parent = nullptr);

    // A fresh view of the log: nothing selected, read again.
    void openLog(const std::string& projectPath, const std::string& logFileName);
    // Reads the same log again, keeping the selection.
    void reload();

    // The chosen commands as a script: asks for the name (and before overwriting one).
    void saveSelectedAsScript();

    bool isLoading() const { return loading_; }
    const std::vector<AclLogEntry>& entries() const { return entries_; }
    const std::set<std::string>& selectedIds() const { return selected_; }
    const std::set<std::string>& collapsedKeys() const { return collapsed_; }
    void toggleCollapse(const std::string& key);
    QTableView* rowsView() const { return rows_; }
    AclLogRowsModel* rowsModel() const { return model_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* selectionLabel() const { return selectionLabel_; }

signals:
    void closeRequested();
    // A script was saved into the project (the host reloads the project's lists).
    void scriptSaved();

private:
    void read();
    void showEntries(std::vector<AclLogEntry> entries);
    void onRowClicked(const QModelIndex& index);
    void updateSelectionBar();
    void saveScript(const std::string& name, const std::string& body);
    void message(const QString& text, bool success);

    std::string projectPath_;
    std::string logFileName_;
    bool loading_ = true;
    int generation_ = 0;
    std::vector<AclLogEntry> entries_;
    std::set<std::string> selected_;
    std::set<std::string> collapsed_;
    QStackedWidget* pages_;
    AclLogRowsModel* model_;
    QTableView* rows_;
    QWidget* selectionBar_;
    QLabel* selectionLabel_;
    QPushButton* save_;
};

}  // namespace fernhollow::ui
