/*
 * Keeps a framed card over a host widget: sizes it from its layout, finds a corner for it and lets
 * the user drag it by the header. Changes end in place(), whether a derived class calls it, a drag
 * does, or the event filter sees the host or the neighbouring card change. position_ holds the
 * corner to keep, and the geometry finally set is that corner after clamping and moving clear.
 * Derived classes supply the width, the first corner and, if they wish, an area to leave in view.
 */
#include "ui/tour/ftx_floating_panel.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/tour/ftx_panel_geometry.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

namespace G = FtxPanelGeometry;

G::Size sizeOf(QSizeF s) { return {s.width(), s.height()}; }

QPointF held(QPointF position, QSizeF host, QSizeF panel) {
    const G::Point p = G::clamp({position.x(), position.y()}, sizeOf(host), sizeOf(panel));
    return {p.x, p.y};
}

// The cards of the window's own that float over the same corner as the tour's panels: the
// setup guide (as its card or its pill). Neither may cover the other's buttons.
constexpr const char* kFloatingNeighbour = "setupGuide";

}  // namespace

// Looks the widget up by object name on each call and takes the first visible match. watched_
// makes sure the event filter goes on once per widget; its guarded pointers turn null when a
// widget is deleted, so a new one at the same address is still hooked.
QWidget* FtxFloatingPanel::neighbour() const {
    for (QWidget* other : host_->window()->findChildren<QWidget*>(QLatin1String(kFloatingNeighbour))) {
        if (other == this || !other->isVisible()) continue;
        if (!watched_.contains(other)) {
            other->installEventFilter(const_cast<FtxFloatingPanel*>(this));
            watched_.append(other);
        }
        return other;
    }
    return nullptr;
}

FtxFloatingPanel::FtxFloatingPanel(QWidget* host, const QString& objectName) : QFrame(host), host_(host) {
    setObjectName(objectName);
    const auto& theme = Theme::instance();
    // The selector names this one object, so the border and rounding do not spread to the labels
    // inside, which are QFrames too.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName, Theme::css(theme.color(ColorRole::surface)),
                           Theme::css(theme.color(ColorRole::outlineVariant))));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 14);
    column->setSpacing(10);
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("ftxPanelHeader"));
    header_->setCursor(Qt::OpenHandCursor);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* grip = new QLabel(header_);
    grip->setPixmap(IconFont::pixmap(QStringLiteral("drag_indicator"), theme.color(ColorRole::onSurfaceVariant), 20,
                                     devicePixelRatioF()));
    row->addWidget(grip);
    title_ = new QLabel(header_);
    title_->setObjectName(QStringLiteral("ftxPanelTitle"));
    QFont bold = Theme::font(TextStyle::titleMedium);
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    row->addWidget(title_, 1);
    counter_ = new QLabel(header_);
    counter_->setObjectName(QStringLiteral("ftxPanelCounter"));
    counter_->setFont(Theme::font(TextStyle::bodyMedium));
    counter_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(theme.color(ColorRole::onSurfaceVariant))));
    row->addWidget(counter_, 0, Qt::AlignTop);
    column->addWidget(header_);
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    column->addLayout(body_);

    // place() is not called in this constructor because it needs panelWidth() and firstPosition(),
    // which are pure virtual until the derived class is built. The first call comes from there or
    // from a host event.
    header_->installEventFilter(this);
    host_->installEventFilter(this);
}

void FtxFloatingPanel::setTitle(const QString& title) { title_->setText(title); }

void FtxFloatingPanel::setCounter(const QString& counter) { counter_->setText(counter); }

QSizeF FtxFloatingPanel::hostSize() const { return QSizeF(host_->size()); }

QSizeF FtxFloatingPanel::panelSize(double width) const {
    const int w = static_cast<int>(width);
    // Wrapped text makes the height depend on the width, so it is asked for at the very width
    // about to be used.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->totalSizeHint().height();
    return QSizeF(w, h);
}

void FtxFloatingPanel::place() {
    const QSizeF host = hostSize();
    // Never narrower than its own row of buttons: no text is cut.
    const double width = std::max(panelWidth(host), static_cast<double>(layout()->totalMinimumSize().width()));
    const QSizeF panel = panelSize(width);
    const QPointF first = position_ ? *position_ : firstPosition(host, panel);
    // The first place is kept once the host is on screen with its real size.
    if (!position_ && host_->isVisible()) position_ = first;
    // The clamped corner goes into this local and not into position_: a panel kept at x 500 is
    // drawn further left while the host is narrow and returns to 500 when it widens.
    QPointF at = held(first, host, panel);
    // A card the user dragged stays where it was put.
    if (const auto target = keptInView(); !userPlaced_ && target && !target->isEmpty()) {
        const G::Point clear = G::keepClearOf({at.x(), at.y()}, sizeOf(panel),
                                              {double(target->x()), double(target->y()), double(target->width()),
                                               double(target->height())},
                                              sizeOf(host));
        at = QPointF(clear.x, clear.y);
    }
    // Done last, and for dragged cards too, so the neighbour has the final say when it and the
    // target push the card different ways.
    if (QWidget* other = neighbour()) {
        const QRect box(host_->mapFromGlobal(other->mapToGlobal(QPoint(0, 0))), other->size());
        const G::Point clear = G::keepClearOf({at.x(), at.y()}, sizeOf(panel),
                                              {double(box.x()), double(box.y()), double(box.width()), double(box.height())},
                                              sizeOf(host));
        at = QPointF(clear.x, clear.y);
    }
    setGeometry(QRect(at.toPoint(), panel.toSize()));
    raise();
}

void FtxFloatingPanel::dragBy(QPointF delta) {
    userPlaced_ = true;
    const QSizeF host = hostSize();
    // With no corner remembered yet, the drag starts from where the card is drawn. Clamping the
    // sum straight away means a pull past the edge is not stored up: after overshooting by 50,
    // dragging back 10 moves the corner 10 at once.
    position_ = held(position_.value_or(QPointF(pos())) + delta, host, QSizeF(size()));
    place();
}

bool FtxFloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == host_ && (type == QEvent::Resize || type == QEvent::Show)) {
        place();
    } else if (watched != host_ && watched != header_) {
        // The setup guide moved, opened, closed or turned into its pill.
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) place();
    } else if (watched == header_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton) break;
                // Global coordinates, because the header travels with the card and positions
                // relative to it would shift during the drag.
                dragLast_ = mouse->globalPosition();
                header_->setCursor(Qt::ClosedHandCursor);
                return true;
            }
            case QEvent::MouseMove: {
                // A move that follows a right-button press has no starting point and is left to
                // the base class.
                if (!dragLast_) break;
                const QPointF now = static_cast<QMouseEvent*>(event)->globalPosition();
                dragBy(now - *dragLast_);
                dragLast_ = now;
                return true;
            }
            case QEvent::MouseButtonRelease:
                dragLast_.reset();
                header_->setCursor(Qt::OpenHandCursor);
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
