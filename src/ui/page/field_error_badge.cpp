/*
 * Keeps an error count and its visibility in step with the flow model's tasks, the page state and
 * the width of the bar it is moved into. Their notices all lead to scheduleRefresh(), which folds
 * a burst of them into one refresh() on a later turn of the event loop. The badge registers with
 * model and state on construction and leaves both on destruction, so both must outlive it.
 */
#include "ui/page/field_error_badge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "core/field_propagation/field_propagation_error_manager.h"
#include "core/shell/main_page_state.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

FieldErrorBadge::FieldErrorBadge(FlowModel& model, MainPageState& state, std::function<void()> clicked,
                                 QWidget* parent)
    : QWidget(parent), model_(model), state_(state) {
    setObjectName(QStringLiteral("fieldErrorBadge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* separator = new QLabel(QStringLiteral(" | "), this);
    QFont separatorFont = separator->font();
    separatorFont.setPixelSize(14);
    separator->setFont(separatorFont);
    QColor faint = Theme::instance().color(ColorRole::onSurface);
    faint.setAlphaF(0.35f);
    separator->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(faint)));
    row->addWidget(separator);

    const QColor orange = Theme::instance().color(ColorRole::warning);
    QColor tint = orange;
    tint.setAlphaF(0.10f);
    chip_ = new QPushButton(this);
    chip_->setObjectName(QStringLiteral("fieldErrorChip"));
    chip_->setCursor(Qt::PointingHandCursor);
    chip_->setIcon(IconFont::icon(QStringLiteral("construction"), orange, 14));
    chip_->setIconSize(QSize(14, 14));
    QFont chipFont = chip_->font();
    chipFont.setPixelSize(12);
    chipFont.setWeight(QFont::Medium);
    chip_->setFont(chipFont);
    chip_->setStyleSheet(QStringLiteral("QPushButton#fieldErrorChip { color: %1; background: %2; border: 1px solid %1;"
                                        " border-radius: 6px; padding: 2px 8px; }")
                             .arg(Theme::css(orange), Theme::css(tint)));
    row->addWidget(chip_);
    connect(chip_, &QPushButton::clicked, this, [clicked] {
        if (clicked) clicked();
    });
    // Registration waits until the chip exists, because refresh() writes to it. The direct
    // refresh() below gives the badge its count and visibility before the first notice.
    model_.addObserver(this);
    listenerId_ = state_.addListener([this] { scheduleRefresh(); });
    refresh();
}

FieldErrorBadge::~FieldErrorBadge() {
    model_.removeObserver(this);
    state_.removeListener(listenerId_);
}

bool FieldErrorBadge::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // The filter moves with the badge: off the old bar, then onto the new one, whose width may
        // change the visibility.
        if (watchedBar_) watchedBar_->removeEventFilter(this);
        watchedBar_ = parentWidget();
        if (watchedBar_) watchedBar_->installEventFilter(this);
        scheduleRefresh();
    }
    return QWidget::event(event);
}

bool FieldErrorBadge::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only noted and goes on to the bar, since the base class decides the return
    // value.
    if (watched == watchedBar_ && event->type() == QEvent::Resize) scheduleRefresh();
    return QWidget::eventFilter(watched, event);
}

void FieldErrorBadge::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change reported while it runs can schedule another one.
        refreshPending_ = false;
        refresh();
    });
}

void FieldErrorBadge::refresh() {
    count_ = FieldPropagationErrorManager::getFieldPropagationErrorCount(model_.tasks());
    // Gives "0 Field Errors", "1 Field Error", "2 Field Errors".
    chip_->setText(QStringLiteral(" %1 Field Error%2").arg(count_).arg(count_ == 1 ? "" : "s"));
    // A narrow bar keeps its room for the project and context texts.
    const bool wide = !parentWidget() || parentWidget()->width() >= kMinimumBarWidth;
    // A bar of exactly 700 pixels still shows the badge, one of 699 hides it, and no parent counts
    // as wide. The count is updated even while hidden, so errorCount() does not depend on the
    // view.
    setVisible(count_ > 0 && state_.viewMode() == UiViewMode::ViewFlow && wide);
}

}  // namespace fernhollow::ui
