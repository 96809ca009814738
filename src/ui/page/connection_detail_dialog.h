#pragma once

#include <functional>

#include <QColor>
#include <QDialog>
#include <QWidget>

#include "core/models/analytics_task.h"

namespace fernhollow::ui {

// A right-pointing arrow in one colour, stroke 3 with round ends.
class HorizontalArrow : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalArrow(QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// One connector between two tasks: "Connection #<n>", the source task, an arrow, the target
// task; "Delete" asks once more and then calls `onDelete`, which removes the connector the way
// every other delete does.
class ConnectionDetailDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionDetailDialog(int connectionNumber, const AnalyticsTask& source, const AnalyticsTask& target,
                           std::function<void()> onDelete, QWidget* parent = nullptr);

    // The small view of a task the dialog shows for each end.
    static QWidget* taskPreview(const AnalyticsTask& task, QWidget* parent);

private:
    void askAndDelete();

    std::function<void()> onDelete_;
};

}  // namespace fernhollow::ui
