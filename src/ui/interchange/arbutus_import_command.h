#pragma once

#include <QObject>
#include <functional>

namespace fernhollow::ui {

class MainWindow;

// Add Table's "Arbutus tables" in the application's own mode: the Arbutus import into the open
// project, then what follows new tables (the lists reloaded, the first new one on view) and the
// import-complete dialog.
//
//   ArbutusImportCommand::install(window, [sidebar] { sidebar->afterNewTablesLoaded(); });
class ArbutusImportCommand : public QObject {
    Q_OBJECT
public:
    static ArbutusImportCommand* install(MainWindow& window, std::function<void()> afterTablesLoaded);
    ~ArbutusImportCommand() override;

    void importArbutusTables();

private:
    ArbutusImportCommand(MainWindow& window, std::function<void()> afterTablesLoaded);

    MainWindow& window_;
    std::function<void()> afterTablesLoaded_;
};

}  // namespace fernhollow::ui
