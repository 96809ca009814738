/*
 * Places tool-button chips by hand, without a Qt layout, and wraps them onto further lines when
 * the width runs out. The size queries run the same routine as a dry run to learn a height, and
 * the resize event runs it to set geometry, so measured and placed lines agree.
 */
#include "ui/visualization/flow_chips.h"

#include <algorithm>

#include <QResizeEvent>
#include <QToolButton>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {
constexpr int kGap = 8;
}

FlowChips::FlowChips(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QToolButton* FlowChips::addChip(const QString& text, const QString& icon, const QString& tooltip,
                                std::function<void()> pressed) {
    auto* chip = new QToolButton(this);
    chip->setText(text);
    chip->setToolTip(tooltip);
    chip->setAccessibleName(tooltip);
    chip->setIcon(IconFont::icon(icon, Theme::instance().color(ColorRole::onSurfaceVariant), 16));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setLayoutDirection(icon == QStringLiteral("close") ? Qt::RightToLeft : Qt::LeftToRight);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 14px; padding: 3px 10px; }"
                                       "QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(Theme::css(Theme::instance().color(ColorRole::outline))));
    if (pressed) connect(chip, &QToolButton::clicked, this, [pressed] { pressed(); });
    chips_.push_back(chip);
    // A child added to a parent already on screen stays hidden until shown; updateGeometry then
    // has the parent's layout ask for the new hint.
    chip->show();
    updateGeometry();
    return chip;
}

int FlowChips::arrange(int width, bool apply) const {
    int x = 0, y = 0, line = 0;
    for (QToolButton* chip : chips_) {
        const QSize size = chip->sizeHint();
        // At width 200, chips 90, 90 and 60 wide and 28 high put the third on a new line (196 + 60
        // > 200), for a height of 28 + 8 + 28 = 64. The x > 0 test spares a chip wider than the
        // row an empty line before it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + kGap;
            line = 0;
        }
        if (apply) chip->setGeometry(x, y, std::min(size.width(), std::max(width, 1)), size.height());
        x += size.width() + kGap;
        line = std::max(line, size.height());
    }
    return y + line;
}

int FlowChips::heightForWidth(int width) const { return arrange(width, false); }

QSize FlowChips::sizeHint() const {
    int width = 0;
    for (QToolButton* chip : chips_) width += chip->sizeHint().width() + kGap;
    // The last chip's gap comes off; at exactly this width nothing wraps.
    return {std::max(0, width - kGap), arrange(std::max(0, width - kGap), false)};
}

QSize FlowChips::minimumSizeHint() const {
    int width = 0;
    for (QToolButton* chip : chips_) width = std::max(width, chip->sizeHint().width());
    return {width, chips_.empty() ? 0 : chips_.front()->sizeHint().height()};
}

void FlowChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width(), true);
}

}  // namespace fernhollow::ui
