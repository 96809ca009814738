/*
 * Translates the core's message kind into the shell bar's own, with error for a kind that is
 * neither success nor warning, and fills in a missing duration.
 */
#include "ui/runs/run_message.h"

#include "ui/shell/message_bar.h"

namespace fernhollow::ui {

void showRunMessage(QWidget* where, UserMessageKind kind, const QString& text, int durationMs) {
    MessageBar::Kind barKind = MessageBar::Kind::error;
    if (kind == UserMessageKind::success) barKind = MessageBar::Kind::success;
    if (kind == UserMessageKind::warning) barKind = MessageBar::Kind::warning;
    if (durationMs <= 0) durationMs = kind == UserMessageKind::error ? 5000 : 3000;
    MessageBar::show(where, text, barKind, durationMs);
}

}  // namespace fernhollow::ui
