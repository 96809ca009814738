/*
 * Lays a widget over the whole window that dims it, centres a card of page text on it and outlines
 * the part of the window the current page refers to. The buttons move the page index, which drives
 * the card's contents and, one event loop turn later, the outline. The outline is a child of the
 * window and not of the overlay, so it can be raised above the dimming, but it has to be removed
 * explicitly on page changes and on closing. An event filter on the window keeps overlay, card and
 * outline in step with its size.
 */
#include "ui/tour/first_time_walkthrough.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kCardWidth = 500;
constexpr int kHalfPulseMs = 1000;

}  // namespace

WalkthroughFrame::WalkthroughFrame(QWidget* window) : QWidget(window), pulse_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("walkthroughFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pulse_->setStartValue(0.3);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(kHalfPulseMs);
    pulse_->setEasingCurve(QEasingCurve::InOutQuad);
    // There and back, for as long as the frame is shown.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        // Starting a stopped animation backward begins at its end value, so the opacity runs from
        // 0.3 to 1.0 and back without a jump, one full cycle taking 2000 ms.
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        pulse_->start();
    });
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    pulse_->start();
}

double WalkthroughFrame::opacity() const { return pulse_->currentValue().toDouble(); }

void WalkthroughFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(QPen(QColor(Qt::red), 4));
    // The 4 pixel pen is centred on its path, so an inset of 2 keeps the whole stroke inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
}

FirstTimeWalkthrough* FirstTimeWalkthrough::showOver(QWidget* window, AppMode mode) {
    // The window owns the overlay as its parent, and finish() deletes it earlier, so the caller
    // must not delete the returned pointer after it has closed.
    auto* walkthrough = new FirstTimeWalkthrough(window, mode);
    walkthrough->show();
    walkthrough->raise();
    walkthrough->setFocus();
    // After its first frame, the first page's region (the first page has none).
    QTimer::singleShot(0, walkthrough, &FirstTimeWalkthrough::showFrame);
    return walkthrough;
}

FirstTimeWalkthrough::FirstTimeWalkthrough(QWidget* window, AppMode mode)
    : QWidget(window), window_(window), pages_(WalkthroughPages::forMode(mode)) {
    setObjectName(QStringLiteral("firstTimeWalkthrough"));
    setFocusPolicy(Qt::StrongFocus);
    const auto& theme = Theme::instance();
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("walkthroughCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setFixedWidth(kCardWidth);
    card_->setStyleSheet(QStringLiteral("QWidget#walkthroughCard { background: %1; border-radius: 16px; }")
                             .arg(Theme::css(theme.color(ColorRole::surface))));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.3 * 255)));
    shadow->setOffset(0, 10);
    shadow->setBlurRadius(20);
    card_->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(14);
    title_ = new QLabel(card_);
    title_->setObjectName(QStringLiteral("walkthroughTitle"));
    QFont titleFont = Theme::font(TextStyle::headlineSmall);
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    text_ = new QLabel(card_);
    text_->setObjectName(QStringLiteral("walkthroughText"));
    QFont textFont = Theme::font(TextStyle::bodyLarge);
    textFont.setPixelSize(16);
    text_->setFont(textFont);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    QColor ink = theme.color(ColorRole::onSurface);
    ink.setAlphaF(0.8);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(ink)));
    column->addWidget(text_);
    auto* row = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("Previous"), card_);
    previous_->setObjectName(QStringLiteral("walkthroughPrevious"));
    previous_->setProperty("flat", true);
    row->addWidget(previous_);
    row->addStretch(1);
    counter_ = new QLabel(card_);
    counter_->setObjectName(QStringLiteral("walkthroughCounter"));
    row->addWidget(counter_);
    row->addStretch(1);
    next_ = new QPushButton(card_);
    next_->setObjectName(QStringLiteral("walkthroughNext"));
    row->addWidget(next_);
    column->addLayout(row);
    connect(previous_, &QPushButton::clicked, this, &FirstTimeWalkthrough::previous);
    connect(next_, &QPushButton::clicked, this, &FirstTimeWalkthrough::next);
    // No layout manages the overlay, so it learns of a new window size only through this filter.
    window_->installEventFilter(this);
    showPage(0);
    fitWindow();
}

// The frame belongs to the window and would otherwise stay on screen after the overlay is gone.
FirstTimeWalkthrough::~FirstTimeWalkthrough() { removeFrame(); }

// The index is used unchecked: it must lie between 0 and pageCount() - 1, which next() and
// previous() ensure before calling.
void FirstTimeWalkthrough::showPage(int index) {
    index_ = index;
    const auto& page = pages_[static_cast<size_t>(index_)];
    title_->setText(QString::fromStdString(page.title));
    text_->setText(QString::fromStdString(page.text));
    counter_->setText(QString::fromStdString(WalkthroughPages::counter(static_cast<size_t>(index_), pages_.size())));
    previous_->setEnabled(index_ > 0);
    const bool last = index_ + 1 == pageCount();
    next_->setText(last ? QStringLiteral("Done") : QStringLiteral("Next"));
    // As tall as its wrapped text needs at the card's width.
    card_->resize(kCardWidth, card_->layout()->totalHeightForWidth(kCardWidth));
    // The card's height may have changed with the text, so it has to be centred again.
    fitWindow();
}

void FirstTimeWalkthrough::next() {
    // Goes before showPage(), whose fitWindow() would otherwise rebuild a frame that is still up.
    removeFrame();
    // With 14 pages, index 13 is the last: 13 + 1 >= 14 closes the walkthrough, matching the
    // button's "Done".
    if (index_ + 1 >= pageCount()) return finish();
    showPage(index_ + 1);
    QTimer::singleShot(0, this, &FirstTimeWalkthrough::showFrame);
}

void FirstTimeWalkthrough::previous() {
    if (index_ == 0) return;
    removeFrame();
    showPage(index_ - 1);
    QTimer::singleShot(0, this, &FirstTimeWalkthrough::showFrame);
}

// Reads the page index when it runs, not when it was scheduled, and drops any earlier frame first.
// Several queued calls after quick clicks therefore end with at most one outline, that of the
// current page. A page without a region, or a region without a rectangle at this window size, gets
// none.
void FirstTimeWalkthrough::showFrame() {
    removeFrame();
    const auto& region = pages_[static_cast<size_t>(index_)].highlight;
    if (!region) return;
    const auto rect = WalkthroughPages::regionRect(*region, window_->width(), window_->height());
    if (!rect) return;
    frame_ = new WalkthroughFrame(window_);
    frame_->setGeometry(rect->left, rect->top, rect->width, rect->height);
    frame_->show();
    frame_->raise();
}

void FirstTimeWalkthrough::removeFrame() {
    // Deletion clears the guarded pointer, so a repeated call finds nothing to delete.
    if (frame_) delete frame_;
}

void FirstTimeWalkthrough::finish() {
    removeFrame();
    emit closed();
    // Deferred because this runs inside the overlay's own key, mouse or button handlers, which
    // must return before the object goes; hide() takes it off the screen at once.
    deleteLater();
    hide();
}

void FirstTimeWalkthrough::fitWindow() {
    setGeometry(window_->rect());
    // In a 1200 x 800 window a 500 x 300 card goes to (350, 250).
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
    // Region rectangles depend on the window size, so a visible frame is rebuilt instead of moved.
    if (frame_) showFrame();
}

bool FirstTimeWalkthrough::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) fitWindow();
    return QWidget::eventFilter(watched, event);
}

void FirstTimeWalkthrough::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return finish();
    QWidget::keyPressEvent(event);
}

void FirstTimeWalkthrough::mousePressEvent(QMouseEvent* event) {
    // The barrier closes it; the card does not.
    if (!card_->geometry().contains(event->position().toPoint())) finish();
}

void FirstTimeWalkthrough::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

}  // namespace fernhollow::ui
