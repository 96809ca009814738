#pragma once

#include <functional>
#include <string>

class QWidget;

namespace fernhollow::ui {

class MainWindow;

// What the screens below the guided tour tell it, and the two page actions it may take over. The
// screens call the installed hooks and know nothing of the tour; the tour installs itself when the
// window is assembled. Without it every notice goes nowhere and the actions go on as usual. UI
// thread only.
class TourHooks {
public:
    virtual ~TourHooks() = default;

    // The installed hooks, or ones that do nothing.
    static TourHooks& current();
    // `hooks` answer until they are uninstalled (uninstall leaves others that replaced them).
    static void install(TourHooks* hooks);
    static void uninstall(TourHooks* hooks);

    // A table shown in the workspace, a task's output opened in the data viewer, a script saved
    // from the command log, an Extract Data task saved with its filter, an Export to Excel task's
    // settings closed (saved or not).
    virtual void tableViewed() {}
    virtual void taskDataViewed() {}
    virtual void scriptSavedFromLog() {}
    virtual void extractFilterSaved(const std::string& /*filter*/) {}
    virtual void exportExcelSettingsClosed() {}
    // A CSV import wizard was built; the command log's "Save As New SQL Script" button was made.
    virtual void csvImportScreenBuilt(QWidget* /*screen*/) {}
    virtual void scriptFromLogButtonBuilt(QWidget* /*button*/) {}

    // New Flow: true when it must not go on now (the tour told the user why).
    virtual bool holdsBackNewFlow(QWidget* /*context*/) { return false; }
    // Add Table in the application's own mode. `onImported` lists and shows a table the tour
    // imported; `normalAddTable` is what happens without the tour.
    virtual void addTable(MainWindow& /*window*/,
                          const std::function<void(const std::string& tableName, long long rows)>& /*onImported*/,
                          const std::function<void()>& normalAddTable) {
        normalAddTable();
    }
};

}  // namespace fernhollow::ui
