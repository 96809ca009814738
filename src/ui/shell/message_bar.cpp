#include "ui/shell/message_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

MessageBar::MessageBar(QWidget* window) : QFrame(window) {
    setObjectName(QStringLiteral("messageBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("messageBarText"));
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("messageBarClose"));
    close_->setText(QStringLiteral("\u00d7"));
    close_->setToolTip(QStringLiteral("Dismiss"));
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    row->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    window->installEventFilter(this);
}

MessageBar* MessageBar::current(QWidget* window) {
    return window ? window->findChild<MessageBar*>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

MessageBar* MessageBar::show(QWidget* window, const QString& text, Kind kind, int durationMs) {
    if (!window) return nullptr;
    window = window->window();
    auto* bar = current(window);
    if (!bar) bar = new MessageBar(window);
    bar->kind_ = kind;
    const auto& theme = Theme::instance();
    QColor background;
    switch (kind) {
        case Kind::success: background = theme.color(ColorRole::success); break;
        case Kind::error: background = theme.color(ColorRole::error); break;
        case Kind::warning: background = theme.color(ColorRole::warning); break;
        case Kind::info: background = theme.color(ColorRole::inverseSurface); break;
    }
    const QColor foreground = inkFor(background);
    bar->setStyleSheet(QStringLiteral("#messageBar { background: %1; border-radius: 8px; } #messageBarText { color: %2; } "
                                      "#messageBarClose { color: %2; border: none; font-size: 16px; padding: 0 4px; }")
                           .arg(Theme::css(background), Theme::css(foreground)));
    bar->label_->setText(text);
    bar->place();
    bar->QFrame::show();
    bar->raise();
    auto* timer = bar->findChild<QTimer*>(QStringLiteral("messageBarTimer"));
    if (!timer) {
        timer = new QTimer(bar);
        timer->setObjectName(QStringLiteral("messageBarTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, bar, &QWidget::hide);
    }
    timer->start(durationMs);
    // A page or editor opened while the message shows brings its own buttons under it: the bar
    // looks again now and then, for as long as it shows.
    auto* follow = bar->findChild<QTimer*>(QStringLiteral("messageBarFollow"));
    if (!follow) {
        follow = new QTimer(bar);
        follow->setObjectName(QStringLiteral("messageBarFollow"));
        follow->setInterval(200);
        connect(follow, &QTimer::timeout, bar, [bar, follow] {
            if (bar->isVisible()) bar->place();
            else follow->stop();
        });
    }
    follow->start();
    // What the same handler shows after the message (an import's review panel) is looked at at once.
    QTimer::singleShot(0, bar, [bar] {
        if (bar->isVisible()) bar->place();
    });
    return bar;
}

QString MessageBar::text() const { return label_->text(); }

namespace {

// Panels a person is about to use (the guided tour's step card and walkthrough, the setup guide,
// the project's sidebar with its tiles, an imported flow's review): a message goes beside or above
// them, never over them.
// Their moves are followed.
constexpr const char* kKeepClearOfBar[] = {"ftxStepPanel", "walkthroughCard", "setupGuide", "projectSidebar",
                                           "alteryxImportReviewPanel"};
constexpr int kBarGap = 8;
constexpr int kBarMargin = 24;
// Narrower than this the bar would wrap a short message into a column; it moves up instead.
constexpr int kBarMinWidth = 360;

// The part of `widget` its parents leave showing, in `window`'s coordinates.
QRect shownIn(const QWidget* widget, const QWidget* window) {
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        area &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return area;
}

bool clearOf(const QRect& spot, const std::vector<QRect>& obstacles) {
    return std::none_of(obstacles.begin(), obstacles.end(), [&](const QRect& area) { return spot.intersects(area); });
}

// The widest stretch of [left, right] that no obstacle crossing the rows [top, bottom] takes.
std::pair<int, int> widestFreeStretch(int left, int right, int top, int bottom, const std::vector<QRect>& obstacles) {
    std::vector<std::pair<int, int>> taken;
    for (const QRect& area : obstacles) {
        if (area.bottom() < top || area.top() > bottom) continue;
        taken.emplace_back(area.left() - kBarGap, area.right() + kBarGap);
    }
    std::sort(taken.begin(), taken.end());
    std::pair<int, int> best{0, -1};
    int from = left;
    const auto offer = [&](int to) {
        if (to - from > best.second - best.first) best = {from, to};
    };
    for (const auto& [start, end] : taken) {
        offer(std::min(start, right));
        from = std::max(from, end);
        if (from >= right) break;
    }
    offer(right);
    return best;
}

}  // namespace

// What the bar must leave free: the panels above and every button, drop-down and text field
// showing in the window (the script editor's Save row, the command log's Save, a chart's fields
// and Save PNG), which a message at the foot of the window would otherwise make dead to click
// while it shows.
std::vector<QRect> MessageBar::obstacles() {
    auto* window = parentWidget();
    std::vector<QRect> found;
    for (const char* name : kKeepClearOfBar) {
        for (QWidget* card : window->findChildren<QWidget*>(QLatin1String(name))) {
            card->installEventFilter(this);  // follows the card's moves from now on
            if (card->isVisible() && card->window() == window) found.push_back(shownIn(card, window));
        }
    }
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const bool clicked = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                             qobject_cast<QLineEdit*>(control);
        // A dialog's controls lie on a window of their own.
        if (!clicked || !control->isVisible() || control->window() != window || isAncestorOf(control)) continue;
        const QRect area = shownIn(control, window);
        if (!area.isEmpty()) found.push_back(area);
    }
    return found;
}

void MessageBar::place() {
    auto* window = parentWidget();
    const int preferred = qMin(640, window->width() - 2 * kBarMargin);
    const auto sized = [this, window](int width) {
        setFixedWidth(width);
        adjustSize();
        return QRect((window->width() - width) / 2, window->height() - height() - 64, width, height());
    };
    const std::vector<QRect> avoid = obstacles();
    QRect spot = sized(preferred);
    if (!clearOf(spot, avoid)) {
        // Beside what is in the way, on the same row, narrower if it must be.
        const auto [left, right] =
            widestFreeStretch(kBarMargin, window->width() - kBarMargin, spot.top(), spot.bottom(), avoid);
        const int width = qMin(preferred, right - left);
        bool placed = false;
        if (width >= kBarMinWidth) {
            QRect beside = sized(width);
            beside.moveBottom(spot.bottom());
            // As near the middle as the free stretch allows.
            beside.moveLeft(std::clamp(beside.left(), left, right - width));
            if (clearOf(beside, avoid)) {
                spot = beside;
                placed = true;
            }
        }
        if (!placed) {
            // Above what is in the way, or below it when there is no room above.
            const QRect foot = sized(preferred);
            spot = foot;
            for (int tries = 0; tries < 8 && !clearOf(spot, avoid); ++tries) {
                for (const QRect& area : avoid) {
                    if (!spot.intersects(area)) continue;
                    if (area.top() - kBarGap - spot.height() >= kBarGap) spot.moveBottom(area.top() - kBarGap);
                    else spot.moveTop(area.bottom() + kBarGap);
                }
            }
            // Nowhere free inside the window: the message is still read at its usual place.
            if (!window->rect().contains(spot)) spot = foot;
        }
    }
    move(spot.topLeft());
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == parentWidget() && type == QEvent::Resize) {
        // Once the window's layout has moved its controls to their new places.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) place();
        });
    } else if (watched != parentWidget() && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
        if (isVisible()) place();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
