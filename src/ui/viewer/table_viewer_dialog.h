#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/models/analytics_task.h"
#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow::ui {

class MainWindow;
class UnifiedTableViewer;

// The table viewer as a modal dialog over the window: it covers the window but for margins of 188
// on the left, 92 at the top, 8 on the right and 52 at the bottom. A click outside closes it.
class TableViewerDialog : public QDialog {
    Q_OBJECT
public:
    TableViewerDialog(MainWindow& window, const std::string& tableName, std::vector<AclField> fields,
                      std::vector<TaskScalarVariable> variables = {});

    UnifiedTableViewer* viewer() const { return viewer_; }
    // The dialog's box for a window of this size.
    static QRect boxFor(const QSize& window);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    MainWindow& window_;
    UnifiedTableViewer* viewer_;
};

// Opens the viewer dialog on a table of the open project (open(), not exec(): the window stays
// live). Returns nullptr, with the message shown, when no project is open.
TableViewerDialog* openTableViewer(MainWindow& window, const std::string& tableName,
                                   std::vector<AclField> fields = {}, std::vector<TaskScalarVariable> variables = {});

// Opens the table that holds a task's output, or tells the user why there is none. For the canvas
// and the page's task menus ("View Data").
TableViewerDialog* openTaskDataViewer(MainWindow& window, const AnalyticsTask& task);
// The same, once the project is seen to hold the table; a table that is not there (never made, or
// gone with the session) is told as what to do. `opened` follows a viewer that opened.
void openTaskDataViewerWhenThere(MainWindow& window, const AnalyticsTask& task, std::function<void()> opened = {});

}  // namespace fernhollow::ui
