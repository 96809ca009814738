#pragma once

#include <QString>

#include "core/duckdb/flow_storage.h"

class QWidget;

namespace fernhollow::ui {

// The core's user messages in the window's one message bar. Durations by kind unless given:
// success and warning 3 s, error 5 s.
void showRunMessage(QWidget* where, UserMessageKind kind, const QString& text, int durationMs = 0);

}  // namespace fernhollow::ui
