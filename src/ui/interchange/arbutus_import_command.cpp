/*
 * Offers the Arbutus import as an entry of the add-table dialog for as long as the command object
 * lives. Choosing the entry checks that a project is open, then shows the import dialog on the
 * window's database worker. When that reports back, the caller's callback runs before the
 * completion dialog appears.
 */
#include "ui/interchange/arbutus_import_command.h"

#include "core/shell/main_page_state.h"
#include "core/utils/config_text.h"
#include "ui/interchange/import_complete_dialog.h"
#include "ui/interchange/import_from_arbutus_dialog.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {
namespace {

// Registering and unregistering must use the same key.
constexpr const char* kAddTableKey = "import_arbutus";

}  // namespace

ArbutusImportCommand* ArbutusImportCommand::install(MainWindow& window, std::function<void()> afterTablesLoaded) {
    // Owned by the main page through its Qt parent, so callers don't delete the result.
    return new ArbutusImportCommand(window, std::move(afterTablesLoaded));
}

ArbutusImportCommand::ArbutusImportCommand(MainWindow& window, std::function<void()> afterTablesLoaded)
    // A child of the main page, like the other commands of the page.
    : QObject(window.mainPage()), window_(window), afterTablesLoaded_(std::move(afterTablesLoaded)) {
    // The handler captures this, so the destructor has to remove it.
    AddTableDialog::registerImporter(kAddTableKey, [this](QWidget*) { importArbutusTables(); });
}

ArbutusImportCommand::~ArbutusImportCommand() { AddTableDialog::unregisterImporter(kAddTableKey); }

void ArbutusImportCommand::importArbutusTables() {
    const auto& path = window_.pageState().projectDbPath();
    // A path of blanks counts as no project.
    if (!path || config_text::isBlank(*path)) {
        MessageBar::show(&window_, QStringLiteral("No Fernhollow project is currently open"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    ImportFromArbutusDialog::show(&window_, window_.databaseWorker(), config_text::trim(*path), [this](int tables) {
        if (afterTablesLoaded_) afterTablesLoaded_();
        showImportCompleteDialog(&window_, tables, 0, 0);
    });
}

}  // namespace fernhollow::ui
