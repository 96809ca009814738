/*
 * Shows a read-only text panel over a cell of one table column while the pointer rests on it. An
 * event filter on the table's viewport turns mouse moves into a cell lookup, and the callback
 * given at construction supplies that row's text; the same filter on the panel notices the pointer
 * arriving there. One flag for the cell and one for the panel decide, with a single-shot timer,
 * when the panel goes. The index of the shown cell links the steps: placing reads it again on
 * scrolling, and hiding clears it.
 */
#include "ui/runs/command_log_hover_overlay.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

CommandLogHoverOverlay::CommandLogHoverOverlay(QTableView* table, int column, std::function<QString(int row)> fullText)
    : QObject(table), table_(table), column_(column), fullText_(std::move(fullText)) {
    // Without mouse tracking Qt sends moves only while a button is held down, so plain hovering
    // would go unseen.
    table_->setMouseTracking(true);
    table_->viewport()->setMouseTracking(true);
    table_->viewport()->installEventFilter(this);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kHideDelayMs);
    // Both flags are read again when the time is up, since the pointer may have crossed from the
    // cell to the panel meanwhile.
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (!overCell_ && !overPanel_) hideNow();
    });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

// The panel is a child of the table's window, not of this object, so it must be deleted here. The
// QPointer is null if the window has already destroyed it.
CommandLogHoverOverlay::~CommandLogHoverOverlay() {
    hideTimer_.stop();
    if (panel_) panel_->deleteLater();
}

bool CommandLogHoverOverlay::isShown() const { return panel_ && panel_->isVisible(); }

bool CommandLogHoverOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // A move the table takes is off the panel, though the panel's Leave may never come: it
            // showed under a pointer that then jumped away without crossing it.
            overPanel_ = false;
            hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::Leave) {
            overCell_ = false;
            scheduleHide();
        }
    } else if (panel_ && watched == panel_) {
        if (event->type() == QEvent::Enter) {
            overPanel_ = true;
            hideTimer_.stop();
        } else if (event->type() == QEvent::Leave) {
            overPanel_ = false;
            scheduleHide();
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommandLogHoverOverlay::hoverAt(const QPoint& viewportPoint) {
    const QModelIndex index = table_->indexAt(viewportPoint);
    const bool onCommand = index.isValid() && index.column() == column_;
    // Moves within the cell already shown stop here; filling the panel again would lose the text
    // selection and scroll position.
    if (onCommand && shownFor_.isValid() && QModelIndex(shownFor_) == index && isShown()) {
        overCell_ = true;
        hideTimer_.stop();
        return;
    }
    if (!onCommand) {
        overCell_ = false;
        // A running timer is not started again, or steady movement over other cells would keep
        // putting off the hiding.
        if (isShown() && !hideTimer_.isActive()) scheduleHide();
        return;
    }
    overCell_ = true;
    hideTimer_.stop();
    showFor(index);
}

void CommandLogHoverOverlay::showFor(const QModelIndex& index) {
    const QString text = fullText_ ? fullText_(index.row()) : QString();
    if (text.isEmpty()) {
        overCell_ = false;
        hideNow();
        return;
    }
    // Parented to the window because a child of the viewport would be clipped at the table's
    // edges.
    QWidget* host = table_->window();
    if (!panel_) {
        panel_ = new QFrame(host);
        panel_->setObjectName("commandLogHoverOverlay");
        const auto& theme = Theme::instance();
        panel_->setStyleSheet(QString("QFrame#commandLogHoverOverlay { background: %1; border: 1px solid %2; "
                                      "border-radius: 4px; }")
                                  .arg(theme.color(ColorRole::surface).name(), theme.color(ColorRole::outlineVariant).name()));
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(8, 8, 8, 8);
        text_ = new QPlainTextEdit(panel_);
        text_->setObjectName("commandLogHoverText");
        text_->setReadOnly(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text_->setFrameShape(QFrame::NoFrame);
        layout->addWidget(text_);
        panel_->installEventFilter(this);
    }
    // In the cell's own style (the command's monospace font, italic for a comment).
    const QVariant font = index.data(Qt::FontRole);
    text_->setFont(font.canConvert<QFont>() ? font.value<QFont>() : table_->font());
    text_->setPlainText(text);
    // A persistent index follows its row when rows are inserted or moved, and turns invalid when
    // the row is removed.
    shownFor_ = QPersistentModelIndex(index);
    place();
}

void CommandLogHoverOverlay::place() {
    if (!panel_ || !shownFor_.isValid()) return;
    const QRect cell = table_->visualRect(QModelIndex(shownFor_));
    // A cell scrolled out of view only hides the panel; the index stays, so scrolling back before
    // the timer fires shows it again.
    if (cell.isEmpty() || !table_->viewport()->rect().intersects(cell)) {
        panel_->hide();
        return;
    }
    QWidget* host = table_->window();
    const QPoint topLeft = table_->viewport()->mapTo(host, cell.topLeft());
    const int width = cell.width() > 0 ? cell.width() : 860;
    // At most 65% of the window's height: 1000 px gives 650. The floor of 80 also keeps the cap
    // above the lower clamp bound of 60.
    const int cap = std::max(80, host->height() * 65 / 100);
    const QRect bound = text_->fontMetrics().boundingRect(QRect(0, 0, std::max(40, width - 32), 1 << 20),
                                                          Qt::TextWordWrap, text_->toPlainText());
    // The panel's margins, the text's own and one line more, so the last line is never cut.
    const int height = std::clamp(bound.height() + text_->fontMetrics().lineSpacing() + 40, 60, cap);
    // Inside the window: a cell near the bottom lets its panel rise as far as it must.
    const int top = std::clamp(topLeft.y(), 0, std::max(0, host->height() - height));
    // The width is cut at the window's right edge: a cell 860 wide starting at 400 in a 1000 px
    // window gets 600.
    panel_->setGeometry(topLeft.x(), top, std::min(width, host->width() - topLeft.x()), height);
    panel_->show();
    panel_->raise();
}

void CommandLogHoverOverlay::scheduleHide() {
    hideTimer_.start();
}

void CommandLogHoverOverlay::hideNow() {
    hideTimer_.stop();
    shownFor_ = QPersistentModelIndex();
    if (panel_) panel_->hide();
}

}  // namespace fernhollow::ui
