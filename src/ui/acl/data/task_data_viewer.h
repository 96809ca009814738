#pragma once

#include <functional>

#include <QDialog>

namespace fernhollow::ui {

// The dialog of a task's data over the window: a header "Task Data: <title>" and
// "Table: <table>", a close button and the body the caller builds. A click outside the card
// closes it too.
class TaskDataViewer : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMargin = 40;
    using BodyBuilder = std::function<QWidget*(QWidget* parent)>;

    // Opens it (open(), deleted when closed) over `window`.
    static TaskDataViewer* show(QWidget* window, const QString& title, const QString& tableName,
                                const BodyBuilder& buildBody);

    QWidget* body() const { return body_; }
    QWidget* card() const { return card_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TaskDataViewer(QWidget* window, const QString& title, const QString& tableName, const BodyBuilder& buildBody);

    QWidget* window_;
    QWidget* card_;
    QWidget* body_ = nullptr;
};

}  // namespace fernhollow::ui
