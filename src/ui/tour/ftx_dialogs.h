#pragma once

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace fernhollow {
class FtxController;
}

namespace fernhollow::ui {

// The tour's welcome: "Skip" gives false, "Start walkthrough" true, closing it otherwise none.
// Opened without blocking; `chosen` runs once when it closes.
QDialog* showFtxWelcomeDialog(QWidget* parent, std::function<void(std::optional<bool>)> chosen);
// The completion dialog; however it closes, the tour is then finished.
QDialog* showFtxCompletionDialog(FtxController& tour, QWidget* parent);

}  // namespace fernhollow::ui
