/*
 * Shows the palette of the current mode as a sideways-scrolling row of draggable tiles. The
 * constructor and each change of mode build a fresh row, and a tile dragged far enough starts a
 * copy drag that carries its palette entry and the press point. The wheel and the arrow buttons
 * only move the hidden horizontal scroll bar. Its signals, like resizes and rebuilds, lead to
 * updateScrollButtons, which shows, places and enables the arrows. Both arrows must therefore
 * exist before the first rebuild.
 */
#include "ui/canvas/task_ribbon.h"
#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "core/flow_canvas/task_help.h"
#include "ui/canvas/flow_payload.h"
#include "ui/canvas/task_tile_painter.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


// Also the viewport margin on each side while the row overflows, so the arrows sit beside the
// tiles and not over them.
constexpr int kButtonWidth = 24;

QFont labelFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return font;
}

// A ribbon tile: the glyph on a square of the kind's colour, the short label below it. The tile
// is as wide as its label, so no label is cut.
class RibbonTile : public QWidget {
public:
    RibbonTile(const RibbonItem& item, QWidget* parent) : QWidget(parent), item_(item) {
        setObjectName(QStringLiteral("ribbonTile_") + qs(item.entry.name));
        setToolTip(qs(item.entry.name));
        // Six pixels of slack go with the label, and 44 is the floor that holds the 36-pixel
        // square: a 30-pixel label gives a tile of 44, a 50-pixel one a tile of 56.
        const int label = QFontMetrics(labelFont()).horizontalAdvance(qs(item.label)) + 6;
        setFixedSize(std::max(44, label), 52);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(dragging_ ? 0.5 : 1.0);
        const QRectF box((width() - 36) / 2.0, 0, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(item_.entry.color));
        painter.drawRoundedRect(box, 6, 6);
        // The inset of 6 on each side leaves a 24-pixel icon in the 36-pixel square.
        TaskTilePainter::paintTypeIcon(painter, box.adjusted(6, 6, -6, -6), qs(item_.entry.name), qs(item_.entry.icon),
                                       Qt::white);
        QColor text = Theme::instance().color(ColorRole::onSurface);
        text.setAlphaF(0.85);
        painter.setPen(text);
        painter.setFont(labelFont());
        painter.drawText(QRectF(0, 38, width(), 14), Qt::AlignHCenter | Qt::AlignTop, qs(item_.label));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressAt_ = event->pos();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The distance is measured from the press, so a click or a slight shake of the hand starts
        // no drag.
        if (!(event->buttons() & Qt::LeftButton) || (event->pos() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(FlowPayload::toMime(TaskRibbon::payloadFor(item_.entry), pressAt_));
        // Grabbed before dragging_ is set, so the picture under the pointer has full opacity while
        // the tile left behind fades to half.
        drag->setPixmap(grab());
        drag->setHotSpot(pressAt_);
        dragging_ = true;
        update();
        // Returns only when the drag has ended, so the tile stays faded throughout and recovers
        // after a drop and a cancel alike.
        drag->exec(Qt::CopyAction);
        dragging_ = false;
        update();
    }

private:
    RibbonItem item_;
    QPoint pressAt_;
    bool dragging_ = false;
};

}  // namespace

TaskRibbon::TaskRibbon(AppMode mode, QWidget* parent) : QScrollArea(parent), mode_(mode) {
    setObjectName(QStringLiteral("taskRibbon"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A scroll bar would not fit under the tiles: the wheel and the arrow buttons scroll instead.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(kHeight);
    auto makeButton = [this](const char* name, const char* glyph, int direction) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        // Holding an arrow down repeats its click, so the row keeps paging.
        button->setAutoRepeat(true);
        button->setIconSize(QSize(20, 20));
        button->setToolTip(direction < 0 ? QStringLiteral("Scroll tasks left") : QStringLiteral("Scroll tasks right"));
        connect(button, &QToolButton::clicked, this, [this, direction] { page(direction); });
        auto paintIcon = [button, glyph] {
            const Theme& theme = Theme::instance();
            button->setIcon(IconFont::icon(QString::fromLatin1(glyph), theme.color(ColorRole::onSurface), 20,
                                           theme.disabledTextColor()));
        };
        paintIcon();
        // The icon is drawn in fixed colours and has to be made again for a new theme. With the
        // button as context, the connection ends when the button is destroyed.
        connect(&Theme::instance(), &Theme::changed, button, paintIcon);
        button->hide();
        return button;
    };
    back_ = makeButton("ribbonBack", "chevron_left", -1);
    forward_ = makeButton("ribbonForward", "chevron_right", 1);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TaskRibbon::updateScrollButtons);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TaskRibbon::updateScrollButtons);
    rebuild();
}

void TaskRibbon::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateScrollButtons();
}

void TaskRibbon::wheelEvent(QWheelEvent* event) {
    // Either wheel direction moves the row sideways.
    const QPoint delta = event->angleDelta();
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // One wheel notch reports 120 and moves the row 72 pixels; a positive turn goes left. The
    // scroll bar clamps the value at both ends.
    bar->setValue(bar->value() - steps * 72 / 120);
    event->accept();
}

void TaskRibbon::page(int direction) {
    QScrollBar* bar = horizontalScrollBar();
    // A quarter of the old view stays visible after a page, unless the floor of 72 applies: a
    // 400-pixel viewport moves by 300, an 80-pixel one by 72 instead of 60.
    bar->setValue(bar->value() + direction * std::max(72, viewport()->width() * 3 / 4));
}

// Overflow is judged against the full width and not the viewport, so the room given to the arrows
// cannot feed back into the decision. A 500-pixel row in a strip widened to 520 loses its arrows,
// although the viewport between them would be only 472 wide.
void TaskRibbon::updateScrollButtons() {
    // The buttons take room beside the row only while the row does not fit.
    const bool overflow = widget() && widget()->sizeHint().width() > width();
    const int margin = overflow ? kButtonWidth : 0;
    // New margins resize the viewport, which can lead back into this method through the scroll
    // bar's signals; setting them only when they differ lets that settle.
    if (viewportMargins().left() != margin) setViewportMargins(margin, 0, margin, 0);
    back_->setVisible(overflow);
    forward_->setVisible(overflow);
    if (!overflow) return;
    back_->setGeometry(0, 0, kButtonWidth, height());
    forward_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
    const QScrollBar* bar = horizontalScrollBar();
    back_->setEnabled(bar->value() > bar->minimum());
    forward_->setEnabled(bar->value() < bar->maximum());
}

void TaskRibbon::setMode(AppMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    rebuild();
}

nlohmann::ordered_json TaskRibbon::payloadFor(const PaletteEntry& entry) {
    nlohmann::ordered_json payload;
    payload["name"] = entry.name;
    payload["taskType"] = TaskTypeInfo::toString(entry.taskType);
    payload["icon"] = entry.icon;
    payload["color"] = entry.color;
    return payload;
}

void TaskRibbon::rebuild() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 3, 12, 3);
    layout->setSpacing(8);
    int group = 0;
    for (const RibbonItem& item : TaskPalette::ribbonItems(mode_)) {
        // Group 0 stands for no tile placed yet, so the first tile gets no gap before it.
        if (group != 0 && item.group != group) layout->addSpacing(4);  // 12 between groups
        group = item.group;
        auto* tile = new RibbonTile(item, row);
        tile->setToolTip(qs(taskRibbonTooltipMessage(item.entry.name, mode_)));
        layout->addWidget(tile);
    }
    layout->addStretch(1);
    // Comes after the layout is filled, since the scroll area sizes the row from it. The previous
    // row is deleted here with its tiles, so no tile pointer may be kept across a rebuild.
    setWidget(row);
    // A new row can leave the scroll range as it was and send no signal, so the arrows are updated
    // directly.
    updateScrollButtons();
}

}  // namespace fernhollow::ui
