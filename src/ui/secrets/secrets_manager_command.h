#pragma once

namespace fernhollow::ui {

class MainWindow;

// Tools > Secrets Manager: opens the Secrets Manager on the open project of the main page.
void installSecretsManagerCommand(MainWindow& window);

}  // namespace fernhollow::ui
