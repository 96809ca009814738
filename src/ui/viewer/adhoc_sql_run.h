#pragma once

#include <functional>
#include <string>

namespace fernhollow::ui {

class MainWindow;

// The page's run of ad-hoc SQL text (the View Tables runner's): on the database worker as "SQL Script",
// with the progress dialog and its Stop, "SQL executed successfully", "SQL script stopped." or the
// error, then `refresh` (the sidebar's lists and the viewed table). `done` tells whether every
// statement ran, so a caller's follow-up never reports a failed run's leftovers.
void runAdhocSql(MainWindow& window, const std::string& sql, std::function<void()> refresh,
                 std::function<void(bool succeeded)> done);

}  // namespace fernhollow::ui
