#pragma once

#include <array>
#include <functional>

#include <QAction>
#include <QObject>

#include "core/shell/shell_command.h"

namespace fernhollow::ui {

// One QAction per shell command, shared by the menu bar, the toolbar and shortcuts. A command is
// enabled once its screen registers a handler; until then the action stays present but disabled,
// with a tooltip that says what it will open. State-dependent commands (Run, Stop...) are gated
// additionally with setAllowed.
//
//   window.actions().setHandler(ShellCommand::runFlow, [this] { startRun(); });
class ShellActions : public QObject {
    Q_OBJECT
public:
    explicit ShellActions(QObject* parent = nullptr);

    QAction* action(ShellCommand command) const { return actions_[index(command)]; }

    void setHandler(ShellCommand command, std::function<void()> handler);
    void clearHandler(ShellCommand command);
    bool hasHandler(ShellCommand command) const { return static_cast<bool>(handlers_[index(command)]); }
    // The registered handler (empty when none): a mode that takes a command over keeps it for the
    // other mode.
    std::function<void()> handler(ShellCommand command) const { return handlers_[index(command)]; }

    // The page's state may forbid a command for now (Run while a run is under way).
    void setAllowed(ShellCommand command, bool allowed);
    bool isAllowed(ShellCommand command) const { return allowed_[index(command)]; }

    // Gives a key two commands share (Ctrl+S: Save Script, Save Flow) to `owner` alone: two
    // enabled actions on one key make Qt fire neither.
    void routeSharedShortcut(ShellCommand owner);

    // The text the menus show for a command (some labels differ between the modes).
    void setLabel(ShellCommand command, const QString& label);

    // Redraws the icons in the theme's icon colour.
    void refreshIcons();
    // The code-generation button's document glyph says "SQL" or "ACL" by the mode.
    void setCodeIconLabel(const QString& label);

    // "Not available yet: the project properties dialog."
    static QString unavailableToolTip(ShellCommand command);

signals:
    // After any handler or permission change (views that mirror enabled states listen).
    void availabilityChanged();

private:
    static size_t index(ShellCommand command) { return static_cast<size_t>(command); }
    void update(ShellCommand command);

    std::array<QAction*, kShellCommandCount> actions_{};
    std::array<std::function<void()>, kShellCommandCount> handlers_{};
    std::array<bool, kShellCommandCount> allowed_{};
    QString codeIconLabel_ = QStringLiteral("SQL");
};

}  // namespace fernhollow::ui
