/*
 * Implements two toolbar buttons that take their text, state and trigger from a default action.
 * The pill paints itself completely, while the save button lets the base class paint and then lays
 * a dot over the result. Setters store a value that the next paint or tooltip event reads, and
 * both classes intercept the tooltip event to show a text other than the action's own. The action
 * is dereferenced in both constructors, so it must exist and already carry its object name.
 */
#include "ui/shell/toolbar_buttons.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/shell/icon_font.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {
constexpr int kPillHeight = 28;
constexpr int kPillPadding = 10;
constexpr int kPillIcon = 16;
constexpr int kPillGap = 5;

QFont pillFont() {
    QFont f = Theme::font(TextStyle::bodyMedium);
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}
}  // namespace

ExecutionPillButton::ExecutionPillButton(QAction* action, ColorRole colorRole, QString iconName, QWidget* parent)
    : QToolButton(parent), colorRole_(colorRole), iconName_(std::move(iconName)) {
    setDefaultAction(action);
    setCursor(Qt::PointingHandCursor);
    // The prefix is cut by its length: an action named "action_run" gives "pill_run".
    setObjectName(QStringLiteral("pill_") + action->objectName().mid(QStringLiteral("action_").size()));
    // Colours are fetched while painting, so a theme change needs no more than a repaint.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ExecutionPillButton::setLabel(const QString& label) {
    label_ = label;
    // The width in sizeHint depends on the label, so the layout has to ask for it again; the
    // repaint covers a new text of equal width.
    updateGeometry();
    update();
}

void ExecutionPillButton::setFixedToolTip(const QString& tip) { toolTip_ = tip; }

QSize ExecutionPillButton::sizeHint() const {
    const QString text = label_.isEmpty() ? defaultAction()->text() : label_;
    // This must measure with the font paintEvent draws with, or the text would be cut. A text 50
    // pixels wide gives 10 + 16 + 5 + 50 + 10 = 91.
    const int textWidth = QFontMetrics(pillFont()).horizontalAdvance(text);
    return {kPillPadding + kPillIcon + kPillGap + textWidth + kPillPadding, kPillHeight};
}

bool ExecutionPillButton::event(QEvent* e) {
    // While the action is disabled the fixed tip is passed over and the base class handles the
    // tooltip.
    if (e->type() == QEvent::ToolTip && !toolTip_.isEmpty() && defaultAction() && defaultAction()->isEnabled()) {
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), toolTip_, this);
        return true;
    }
    return QToolButton::event(e);
}

void ExecutionPillButton::paintEvent(QPaintEvent*) {
    const auto& theme = Theme::instance();
    const bool enabled = isEnabled();
    // The same tint sets the background's opacity and enters the contrast calculation for the
    // foreground, so the text colour is worked out anew for the hovered state.
    const double tint = underMouse() ? 0.24 : 0.14;
    QColor bg = enabled ? theme.color(colorRole_) : theme.disabledColor();
    if (enabled) bg.setAlphaF(static_cast<float>(tint));
    // The role's colour on its own tint, darkened (or lightened) where the tint would swallow it.
    const QColor fg = enabled ? legibleOn(theme.color(colorRole_),
                                          blended(theme.color(ColorRole::surface), theme.color(colorRole_), tint))
                              : theme.disabledTextColor();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height turns the ends into semicircles: 13.5 for a pill 28 pixels high,
    // after the half-pixel inset.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const int iconTop = (height() - kPillIcon) / 2;
    p.drawPixmap(kPillPadding, iconTop, IconFont::pixmap(iconName_, fg, kPillIcon, devicePixelRatioF()));
    p.setPen(fg);
    p.setFont(pillFont());
    const QString text = label_.isEmpty() ? defaultAction()->text() : label_;
    // Mirrors the sum in sizeHint: a button 91 pixels wide leaves 50 for the text, starting at 31.
    const QRect textRect(kPillPadding + kPillIcon + kPillGap, 0, width() - kPillPadding * 2 - kPillIcon - kPillGap, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
}

SaveStatusButton::SaveStatusButton(QAction* action, QWidget* parent) : QToolButton(parent) {
    setDefaultAction(action);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    setObjectName(QStringLiteral("saveButton_") + action->objectName().mid(QStringLiteral("action_").size()));
}

void SaveStatusButton::setSaved(bool saved) {
    if (saved_ == saved) return;
    saved_ = saved;
    update();
}

bool SaveStatusButton::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && !saved_) {
        // Built for each event from the action's current tooltip, so the suffix is not stored and
        // cannot pile up.
        const QString tip = defaultAction()->toolTip() + QStringLiteral(" (unsaved changes)");
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, this);
        return true;
    }
    return QToolButton::event(e);
}

void SaveStatusButton::paintEvent(QPaintEvent* event) {
    // The base class paints first; otherwise its icon and background would cover the dot.
    QToolButton::paintEvent(event);
    const auto& theme = Theme::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.color(saved_ ? ColorRole::success : ColorRole::warning));
    const qreal d = 7;
    p.drawEllipse(QRectF(width() - d - 2, 2, d, d));
}

}  // namespace fernhollow::ui
