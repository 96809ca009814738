#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/table_viewer/view_tables_adhoc.h"

class QDialog;

namespace fernhollow::ui {

class AdhocTaskDialog;
class MainWindow;
class SidebarController;
class TableDataView;
class ViewTablesTaskToolbar;

// Runs one task ad hoc on the table in the data view: the View Tables toolbar's tap opens the kind's
// dialog over the table's fields; Run builds the two-task mini flow, generates its SQL and runs it
// through the page's ad-hoc runner, on the viewer's filtered rows. Only a run that succeeded gets its
// follow-up: the scratch rows in the command log and the session variables (Count, Total,
// Statistics), or the Benford table's provenance and results viewer. Nothing reaches the flow.
//
//   ViewTablesAdhocRunner::install(window, *dataView, *sidebar);
class ViewTablesAdhocRunner : public QObject {
    Q_OBJECT
public:
    static ViewTablesAdhocRunner* install(MainWindow& window, TableDataView& view, SidebarController& sidebar);

    ViewTablesTaskToolbar* toolbar() const { return toolbar_; }
    // The toolbar's tap: a display name of the palette.
    void openTask(const std::string& name);
    // "Visualization" opens the page's visualization creator on the viewed table.
    void setVisualizationCreator(std::function<void(const std::string& table)> creator) {
        createVisualization_ = std::move(creator);
    }

signals:
    void dialogOpened(QDialog* dialog);
    // After the run and its follow-up (tests wait for it).
    void runFinished(bool succeeded);

private:
    ViewTablesAdhocRunner(MainWindow& window, TableDataView& view, SidebarController& sidebar);
    void openDialog(const AdhocTaskKind& kind, AdhocRunRequest base);
    void openFlowEditor(AdhocRunRequest base, std::optional<std::string> output);
    void confirmThenRun(QDialog* dialog, const AdhocRunRequest& request);
    void openAppend();
    void openJoin();
    void confirmReplace(QDialog* over, const std::string& output, std::function<void()> go);
    void start(QPointer<QDialog> dialog, std::function<std::string()> makeSql,
               std::function<void(const std::string& sql)> succeeded);
    void followUp(const AdhocRunRequest& request, const std::string& sql);
    void message(const std::string& text, int kind);
    std::vector<std::string> tableNames() const;

    MainWindow& window_;
    TableDataView& view_;
    QPointer<SidebarController> sidebar_;
    ViewTablesTaskToolbar* toolbar_;
    std::function<void(const std::string&)> createVisualization_;
};

}  // namespace fernhollow::ui
