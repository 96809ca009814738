/*
 * Derives each command's enabled state and tooltip from two inputs: whether a handler is
 * registered and whether the command is allowed right now. Actions, handlers and permissions sit
 * in arrays indexed by the command's enum value, and update() recomputes what the user sees after
 * a change to them. A triggered action looks its handler up at that moment, so replacing a handler
 * needs no new connection. Icons take a separate path through refreshIcons(), which runs at
 * construction, on a theme change and when the code icon's label changes.
 */
#include "ui/shell/shell_actions.h"

#include <QKeySequence>

#include "ui/shell/icon_font.h"
#include "ui/shell/sql_document_icon.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ShellActions::ShellActions(QObject* parent) : QObject(parent) {
    // The array starts out all false, which would leave a command disabled even after its handler
    // arrives.
    allowed_.fill(true);
    for (int i = 0; i < kShellCommandCount; ++i) {
        const auto command = static_cast<ShellCommand>(i);
        const auto& info = shellCommandInfo(command);
        auto* action = new QAction(QString::fromUtf8(info.label), this);
        action->setObjectName(QStringLiteral("action_") + QString::fromLatin1(info.key));
        if (*info.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] {
            // Copy: the handler may replace itself.
            if (auto handler = handlers_[index(command)]) handler();
        });
        // Stored before update() is called, because update() reads the action back from this
        // array.
        actions_[index(command)] = action;
        update(command);
    }
    refreshIcons();
    connect(&Theme::instance(), &Theme::changed, this, &ShellActions::refreshIcons);
}

void ShellActions::setHandler(ShellCommand command, std::function<void()> handler) {
    handlers_[index(command)] = std::move(handler);
    update(command);
    emit availabilityChanged();
}

void ShellActions::clearHandler(ShellCommand command) { setHandler(command, {}); }

void ShellActions::setAllowed(ShellCommand command, bool allowed) {
    if (allowed_[index(command)] == allowed) return;
    allowed_[index(command)] = allowed;
    update(command);
    emit availabilityChanged();
}

void ShellActions::setLabel(ShellCommand command, const QString& label) {
    action(command)->setText(label);
    update(command);
}

void ShellActions::routeSharedShortcut(ShellCommand owner) {
    const QString key = QString::fromLatin1(shellCommandInfo(owner).shortcut);
    // An empty key would match every command that has no shortcut, so it stops here.
    if (key.isEmpty()) return;
    for (int i = 0; i < kShellCommandCount; ++i) {
        const auto command = static_cast<ShellCommand>(i);
        // Compares the keys in the command table, not those now set on the actions, so a command
        // that lost the key in an earlier call is still found and can get it back.
        if (QString::fromLatin1(shellCommandInfo(command).shortcut) != key) continue;
        const QKeySequence wanted = command == owner ? QKeySequence(key) : QKeySequence();
        if (action(command)->shortcut() == wanted) continue;
        action(command)->setShortcut(wanted);
        // The tooltip includes the shortcut, so it has to be rebuilt when the key moves.
        update(command);
    }
}

QString ShellActions::unavailableToolTip(ShellCommand command) {
    return QStringLiteral("Not available yet: ") + QString::fromUtf8(shellCommandInfo(command).opens) +
           QStringLiteral(".");
}

void ShellActions::update(ShellCommand command) {
    auto* a = action(command);
    const bool available = hasHandler(command);
    a->setEnabled(available && isAllowed(command));
    // A command with a handler that is merely not allowed keeps its normal tooltip; only a missing
    // handler gives the "Not available yet" text.
    QString tip = available ? a->text() : unavailableToolTip(command);
    if (available && !a->shortcut().isEmpty()) {
        tip += QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(")");
    }
    a->setToolTip(tip);
}

void ShellActions::refreshIcons() {
    const auto& theme = Theme::instance();
    for (int i = 0; i < kShellCommandCount; ++i) {
        const auto command = static_cast<ShellCommand>(i);
        actions_[index(command)]->setIcon(IconFont::icon(QString::fromLatin1(shellCommandInfo(command).icon),
                                                         theme.color(ColorRole::icon), 20, theme.disabledTextColor()));
    }
    // Code generation shows a drawn document with its language instead of a font glyph.
    const QColor ink = theme.color(ColorRole::onSurface);
    // Has to follow the loop, which has just given these two commands their font glyphs as well.
    action(ShellCommand::generateCode)->setIcon(sqlDocumentIcon(18, ink, theme.disabledTextColor(), codeIconLabel_));
    action(ShellCommand::generateSqlCode)->setIcon(sqlDocumentIcon(20, ink, theme.disabledTextColor(), QStringLiteral("SQL")));
}

void ShellActions::setCodeIconLabel(const QString& label) {
    if (label == codeIconLabel_) return;
    codeIconLabel_ = label;
    refreshIcons();
}

}  // namespace fernhollow::ui
