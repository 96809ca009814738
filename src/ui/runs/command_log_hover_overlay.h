#pragma once

#include <functional>

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

class QFrame;
class QPlainTextEdit;
class QTableView;

namespace fernhollow::ui {

// The full text of a long command, shown over its cell while the pointer is on the cell or on the
// panel itself: selectable and scrollable, which a tooltip is not. It follows the cell as the table
// scrolls and goes 120 ms after the pointer has left both.
class CommandLogHoverOverlay : public QObject {
    Q_OBJECT
public:
    // `fullText(row)` gives the row's whole command when it is long enough to expand, else nothing.
    CommandLogHoverOverlay(QTableView* table, int column, std::function<QString(int row)> fullText);
    ~CommandLogHoverOverlay() override;

    QFrame* panel() const { return panel_; }
    QPlainTextEdit* textView() const { return text_; }
    bool isShown() const;
    static constexpr int kHideDelayMs = 120;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverAt(const QPoint& viewportPoint);
    void showFor(const QModelIndex& index);
    void place();
    void scheduleHide();
    void hideNow();

    QTableView* table_;
    int column_;
    std::function<QString(int)> fullText_;
    QPointer<QFrame> panel_;
    QPlainTextEdit* text_ = nullptr;
    QPersistentModelIndex shownFor_;
    bool overCell_ = false;
    bool overPanel_ = false;
    QTimer hideTimer_;
};

}  // namespace fernhollow::ui
