/*
 * Shows a card of entries near a point, on a transparent layer that covers the whole window and so
 * receives presses beside the card. The content is set first; opening then remembers the focus,
 * places the card, shows the layer and moves the focus into it. Placement runs again whenever the
 * window is resized. Closing gives the focus back and schedules the popup's deletion, and a signal
 * tells the owner if nothing was chosen.
 */
#include "ui/sidebar/anchored_popup.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kEdge = 8;
constexpr int kMinWidth = 180;
constexpr int kMinHeight = 80;
// Inside the 10 px corners, so no hovered entry paints over the rounding.
constexpr int kPadX = 4;
constexpr int kPadY = 6;

// Clamps to lo..hi; a window too small for the minimum keeps the minimum.
int clampTo(int value, int lo, int hi) { return std::clamp(value, lo, std::max(lo, hi)); }

}  // namespace

// Puts the card's top left corner at the anchor and shifts it to fit. In a 400 by 300 overlay, a
// 200 by 150 card anchored at (350, 250) would pass both edges: x becomes 400 - 200 - 8 = 192, and
// y flips to 250 - 150 = 100.
QRect anchoredPopupCardBox(const QPoint& anchor, const QSize& overlay, const QSize& preferred) {
    const int W = overlay.width();
    const int H = overlay.height();
    const int w = clampTo(preferred.width(), kMinWidth, W - 2 * kEdge);
    const int h = clampTo(preferred.height(), kMinHeight, H - 2 * kEdge);
    int x = anchor.x();
    if (x + w + kEdge > W) x = clampTo(W - w - kEdge, kEdge, W);
    if (x < kEdge) x = kEdge;
    int y = anchor.y();
    if (y + h + kEdge > H) {
        y -= h;
        // After the flip the card ends at the anchor, which can itself lie too near the bottom:
        // with the anchor at 296 in the example above, y goes from 146 to 142.
        if (y + h + kEdge > H) y = clampTo(H - h - kEdge, kEdge, H);
    }
    // A tall card can flip past the top: 250 high and anchored at 100 it would start at -150, so
    // it is moved down to 8 and covers the anchor.
    if (y < kEdge) y = kEdge;
    return QRect(x, y, w, h);
}

// The entry is created without a parent, so the caller must place it in the content. Its colours
// are written into the style sheet here, from the theme active at that moment.
QPushButton* anchoredPopupEntry(const QString& text, bool emphasised) {
    auto* entry = new QPushButton(text);
    entry->setObjectName(QStringLiteral("anchoredPopupEntry"));
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Theme& theme = Theme::instance();
    const QString colour = Theme::css(theme.color(emphasised ? ColorRole::primary : ColorRole::onSurface));
    entry->setStyleSheet(QStringLiteral("QPushButton#anchoredPopupEntry { text-align: left; padding: 6px 12px;"
                                        " border: none; border-radius: 6px; background: transparent; color: %1;"
                                        " font-weight: %2; }"
                                        "QPushButton#anchoredPopupEntry:hover, QPushButton#anchoredPopupEntry:focus"
                                        " { background: %3; }")
                             .arg(colour, emphasised ? QStringLiteral("700") : QStringLiteral("400"),
                                  Theme::css(theme.color(ColorRole::surfaceVariant))));
    return entry;
}

AnchoredPopup::AnchoredPopup(QWidget* window, const QPoint& anchorGlobal, const QSize& preferred)
    : QWidget(window), anchorGlobal_(anchorGlobal), preferred_(preferred) {
    setObjectName(QStringLiteral("anchoredPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the layer itself hold the focus when the content offers none, so Escape still reaches
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("anchoredPopupCard"));
    const Theme& theme = Theme::instance();
    card_->setStyleSheet(QStringLiteral("QFrame#anchoredPopupCard { background: %1; border-radius: 10px; }")
                             .arg(Theme::css(theme.color(ColorRole::surface))));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 97));  // 38 %
    card_->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    scroll_ = new QScrollArea(card_);
    scroll_->setObjectName(QStringLiteral("anchoredPopupScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea#anchoredPopupScroll { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    // A child is not told of its parent's resizing, so the window's events are watched to keep the
    // layer covering it.
    window->installEventFilter(this);
}

AnchoredPopup::~AnchoredPopup() = default;

// The scroll area takes ownership and deletes any content it held before. Call this before open(),
// which uses the content for the card's height and the first focus.
void AnchoredPopup::setContent(QWidget* content) {
    content->setAutoFillBackground(false);
    scroll_->setWidget(content);
}

void AnchoredPopup::open() {
    // Read before the popup takes the focus, or there would be nothing to return to.
    focusBefore_ = QApplication::focusWidget();
    place();
    show();
    raise();
    // The first entry that takes focus; the layer itself when the content has none.
    QWidget* first = nullptr;
    if (QWidget* content = scroll_->widget())
        for (QWidget* child : content->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::TabFocus) {
                first = child;
                break;
            }
    (first ? first : this)->setFocus(Qt::PopupFocusReason);
}

void AnchoredPopup::close(bool chosen) {
    // The popup lives on until its deferred deletion, so a second call can still arrive; this
    // keeps the signal from being sent twice.
    if (closed_) return;
    closed_ = true;
    hide();
    if (focusBefore_) focusBefore_->setFocus(Qt::PopupFocusReason);
    // Deletion is deferred because close() is called from the popup's own mouse and key handlers,
    // which are still running.
    deleteLater();
    if (!chosen) emit dismissed();
}

void AnchoredPopup::place() {
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    // The layer starts at the window's origin, so window coordinates serve unchanged for the card
    // inside it.
    const QRect box = anchoredPopupCardBox(window->mapFromGlobal(anchorGlobal_), window->size(), preferred_);
    // At most the box's height: shorter when the content needs less.
    int contentHeight = 0;
    if (QWidget* content = scroll_->widget()) {
        // The style sheet's fonts and padding must be applied before the size is asked for, as the
        // content may not have been shown yet.
        content->ensurePolished();
        const int inner = box.width() - 2 * kPadX;
        // Wrapped content gets taller as it gets narrower, so its height is taken at the width
        // left inside the padding: 192 for a box of 200.
        contentHeight = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    }
    // With a box 150 high, content of 60 gives a card of 72; content of 300 gives 150 and scrolls.
    card_->setGeometry(box.x(), box.y(), box.width(), std::min(box.height(), contentHeight + 2 * kPadY));
}

bool AnchoredPopup::event(QEvent* event) {
    // Escape belongs to the popup, not to a shortcut of the window under it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press, which
        // keyPressEvent turns into a close.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool AnchoredPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && !closed_) place();
    return QWidget::eventFilter(watched, event);
}

void AnchoredPopup::mousePressEvent(QMouseEvent* event) {
    // Accepted even on the card's padding, so the press does not travel on to the window below.
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) close(false);
}

void AnchoredPopup::keyPressEvent(QKeyEvent* event) {
    // As in a menu: arrows move between the entries, Enter chooses, Escape closes.
    switch (event->key()) {
        case Qt::Key_Escape:
            close(false);
            break;
        case Qt::Key_Down:
            focusNextPrevChild(true);
            break;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused widget is looked up application-wide, so it must also lie inside this
            // popup before it is clicked.
            if (auto* entry = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                entry && isAncestorOf(entry)) {
                entry->click();
            }
            break;
        default:
            // Returns without the accept below, leaving it to the base class whether the key goes
            // on to the parent.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

bool AnchoredPopup::focusNextPrevChild(bool next) {
    // Tab cycles through the card's entries and never reaches the window under the layer.
    QList<QWidget*> chain;
    if (QWidget* content = scroll_->widget())
        for (QWidget* child : content->findChildren<QWidget*>())
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(this) && child->isEnabled())
                chain.append(child);
    // Reporting success with nothing to focus keeps Qt from looking for a target outside the
    // popup.
    if (chain.isEmpty()) return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    // Adding count - 1 steps back without going negative: with three entries, Up from 0 gives 2
    // and Down from 2 gives 0. If the focus is on none of them, either direction starts at the
    // first.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scroll_->ensureWidgetVisible(chain[to]);
    return true;
}

}  // namespace fernhollow::ui
