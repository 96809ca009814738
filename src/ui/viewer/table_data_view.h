#pragma once

#include <map>
#include <optional>
#include <string>

#include <QWidget>

class QVBoxLayout;

namespace fernhollow {
class FlowModel;
}  // namespace fernhollow

namespace fernhollow::ui {

class MainWindow;
class TableVersionWatch;
class UnifiedTableViewer;

// The page's data view: the embedded table viewer on the table the page views (the sidebar's open
// table). It keeps each table's WHERE body while the project is open, so a table opened again starts
// with its filter.
class TableDataView : public QWidget {
    Q_OBJECT
public:
    explicit TableDataView(MainWindow& window);
    ~TableDataView() override;

    // Installs the view as the window's data view.
    static TableDataView* install(MainWindow& window);

    UnifiedTableViewer* viewer() const { return viewer_; }
    std::optional<std::string> keptWhere(const std::string& table) const;
    // The strip laid over the table (the View Tables task toolbar): shown in the application's own
    // mode while a table of the open project is on view.
    void setTaskToolbar(QWidget* toolbar);
    // Shows the viewed table afresh (after ad-hoc SQL changed it).
    void reloadViewer();
    // An import brought new tables: no kept filter is offered again, and a filtered table on view
    // shows unfiltered.
    void dropKeptFilters();
    // The open flow, whose task that writes a table gives that table's number formats and the
    // variables the filter's picker offers when it is opened here.
    void setProducingTasks(const FlowModel& flow) { flow_ = &flow; }

private:
    void follow();
    void closeDroppedTable();
    void offerBenfordResults(const std::string& table);

    MainWindow& window_;
    const FlowModel* flow_ = nullptr;
    int listenerId_ = 0;
    QVBoxLayout* layout_;
    UnifiedTableViewer* viewer_ = nullptr;
    QWidget* toolbar_ = nullptr;
    // Follows the table on view when it is replaced, changed or dropped.
    TableVersionWatch* watch_;
    std::optional<std::string> shownTable_;
    std::optional<std::string> project_;
    std::map<std::string, std::string> whereByTable_;
};

}  // namespace fernhollow::ui
