/*
 * Ties the Secrets Manager command to a handler that reads the project path anew on each call and
 * does nothing while there is none or it is empty.
 */
#include "ui/secrets/secrets_manager_command.h"

#include "core/shell/main_page_state.h"
#include "ui/secrets/secrets_manager_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {

void installSecretsManagerCommand(MainWindow& window) {
    window.actions().setHandler(ShellCommand::secretsManager, [&window] {
        const auto& path = window.pageState().projectDbPath();
        if (!path || path->empty()) return;
        SecretsManagerDialog::show(&window, window.databaseWorker(), QString::fromStdString(*path));
    });
}

}  // namespace fernhollow::ui
