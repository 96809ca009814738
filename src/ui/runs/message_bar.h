#pragma once

#include <QLabel>
#include <QPointer>

#include "core/duckdb/flow_storage.h"

class QTimer;

namespace fernhollow::ui {

// The transient message bar at the bottom of a window: green for success, orange for a stop or
// a missing precondition, red for errors. One per window; a new message replaces the old.
class MessageBar : public QLabel {
    Q_OBJECT
public:
    // Durations by kind unless given: success and warning 3 s, error 5 s.
    static MessageBar* show(QWidget* anyWidget, UserMessageKind kind, const QString& text, int durationMs = 0);
    // The bar of the widget's window, if one has been shown.
    static MessageBar* of(QWidget* anyWidget);
    UserMessageKind kind() const { return kind_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MessageBar(QWidget* window);
    void place();

    QTimer* timer_;
    UserMessageKind kind_ = UserMessageKind::success;
};

}  // namespace fernhollow::ui
