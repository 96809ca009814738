#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QPointer>
#include <QRect>
#include <QWidget>

class QFrame;
class QPushButton;
class QScrollArea;

namespace fernhollow::ui {

// The card's box inside an overlay of `overlay` size for an anchor at `anchor` (overlay
// coordinates): the preferred size clamped to the overlay less 16, moved left before the right
// edge, flipped above the anchor before the bottom edge, never nearer than 8 to any edge.
QRect anchoredPopupCardBox(const QPoint& anchor, const QSize& overlay, const QSize& preferred);

// A floating card next to a point of a window. A transparent layer over the whole window lies
// under it: a press outside the card or Escape closes it without a value (`dismissed`). The card
// follows the window's size, keeps the keyboard focus to itself (Tab and the arrows go round its
// entries, Enter presses the focused one) and deletes itself when closed.
class AnchoredPopup : public QWidget {
    Q_OBJECT
public:
    AnchoredPopup(QWidget* window, const QPoint& anchorGlobal, const QSize& preferred);
    ~AnchoredPopup() override;

    // The card's content (the card takes it); taller content scrolls.
    void setContent(QWidget* content);
    QFrame* card() const { return card_; }
    // Shows the layer and the card and gives the content the focus.
    void open();
    // Closes it; `dismissed` is emitted unless `chosen`.
    void close(bool chosen);

signals:
    void dismissed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();

    QPoint anchorGlobal_;
    QSize preferred_;
    QFrame* card_;
    QScrollArea* scroll_;
    QPointer<QWidget> focusBefore_;
    bool closed_ = false;
};

// One entry of a popup's list of choices: a full-width flat button, its text on the left;
// `emphasised` draws it in the primary colour and heavier.
QPushButton* anchoredPopupEntry(const QString& text, bool emphasised = false);

// Opens a popup at `anchor` (global coordinates) over the window of `context`. `content` builds
// the card's content and gets the function that closes the popup with a value (or with nothing,
// for a "Cancel"); `done` receives that value, or nothing when the popup is dismissed. `done` runs
// once, after the popup closed.
template <typename T>
using AnchoredPopupClose = std::function<void(std::optional<T>)>;

template <typename T>
AnchoredPopup* showAnchoredPopup(QWidget* context, const QPoint& anchor,
                                 const std::function<QWidget*(AnchoredPopupClose<T> close)>& content, int width,
                                 int height, AnchoredPopupClose<T> done) {
    auto* popup = new AnchoredPopup(context->window(), anchor, QSize(width, height));
    auto answered = std::make_shared<bool>(false);
    auto finish = [popup, answered, done = std::move(done)](std::optional<T> value) {
        if (*answered) return;
        *answered = true;
        popup->close(true);
        if (done) done(std::move(value));
    };
    QObject::connect(popup, &AnchoredPopup::dismissed, popup, [finish] { finish(std::nullopt); });
    popup->setContent(content(finish));
    popup->open();
    return popup;
}

}  // namespace fernhollow::ui
