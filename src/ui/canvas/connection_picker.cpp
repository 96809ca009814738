/*
 * Offers a searchable list of task kinds on a dimmed overlay. The picker makes one row per entry
 * and keeps a single highlight, whose index counts only the rows the search leaves. Typing runs
 * applyFilter(), the arrow keys come in through an event filter on the search field, and hovering
 * sets the highlight directly. Enter and clicks end in entrySelected, Escape and a press on the
 * backdrop in cancelled; neither widget closes itself, so the listener has to do it. The overlay
 * covers its parent and places the picker again whenever the parent is resized.
 */
#include "ui/canvas/connection_picker.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/canvas/task_tile_painter.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// One row: the kind's glyph in white on a small square of its colour, then its name.
class PickerRow : public QWidget {
public:
    PickerRow(const PaletteEntry& entry, QWidget* parent) : QWidget(parent), entry_(entry) {
        setObjectName(QStringLiteral("pickerRow_") + QString::fromStdString(entry.name));
        setFixedHeight(40);
        // Without tracking, move events would arrive only while a button is held, and hovering
        // would do nothing.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    const PaletteEntry& entry() const { return entry_; }
    // Returns early when nothing changes, because setHighlight() calls this on every row for each
    // move.
    void setHighlighted(bool highlighted) {
        if (highlighted == highlighted_) return;
        highlighted_ = highlighted;
        update();
    }
    // Set by the picker after construction and tested before each call, so a row without them
    // simply ignores the mouse.
    std::function<void()> onHover;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::instance();
        if (highlighted_) {
            QColor fill = theme.color(ColorRole::primaryContainer);
            fill.setAlphaF(0.55);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(rect().adjusted(2, 1, -2, -1), 8, 8);
        }
        // Centred in the row: with a height of 40 the square starts at y = 6. It ends at x = 38,
        // and the name follows at 48.
        const QRectF square(10, (height() - 28) / 2.0, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(entry_.color));
        painter.drawRoundedRect(square, 6, 6);
        TaskTilePainter::paintTypeIcon(painter, square.adjusted(5, 5, -5, -5), QString::fromStdString(entry_.name),
                                       QString::fromStdString(entry_.icon), Qt::white);
        QFont font = Theme::font(TextStyle::bodyMedium);
        font.setWeight(highlighted_ ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(theme.color(ColorRole::onSurface));
        painter.drawText(QRectF(48, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(entry_.name));
    }
    // Reports only while the row isn't highlighted, so moving about within the current row doesn't
    // repeat the picker's lookup.
    void mouseMoveEvent(QMouseEvent*) override {
        if (!highlighted_ && onHover) onHover();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick();
    }

private:
    PaletteEntry entry_;
    bool highlighted_ = false;
};

}  // namespace

ConnectionPicker::ConnectionPicker(const QString& sourceName, std::vector<PaletteEntry> entries, QWidget* parent)
    : QFrame(parent), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("connectionPicker"));
    // A raised panel: a thin outline and a soft shadow keep it apart from the canvas below.
    auto restyle = [this] {
        const Theme& theme = Theme::instance();
        // The selector names this one frame; a plain QFrame rule would also put the border and
        // background on the labels and the scroll area, which are QFrames too.
        setStyleSheet(QStringLiteral("QFrame#connectionPicker { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(Theme::css(theme.color(ColorRole::surface)), Theme::css(theme.color(ColorRole::outlineVariant))));
    };
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, restyle);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Add task connected from ") + sourceName, this);
    title->setObjectName(QStringLiteral("pickerTitle"));
    QFont titleFont = Theme::font(TextStyle::titleSmall);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Type to filter, \u2191\u2193 to highlight, Enter to add, Esc to cancel"), this);
    hint->setFont(Theme::font(TextStyle::bodySmall));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setPlaceholderText(QStringLiteral("Search task types\u2026"));
    search_->setFixedWidth(210);
    search_->addAction(IconFont::icon(QStringLiteral("search"), Theme::instance().color(ColorRole::onSurfaceVariant), 18),
                       QLineEdit::LeadingPosition);
    // The search field has the keyboard focus, so the filter is how the picker gets the arrow keys
    // and Escape before the field does.
    search_->installEventFilter(this);
    layout->addWidget(search_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pickerList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_ = scroll;
    rows_ = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // One row per entry, made once; the search only hides and shows them.
    empty_ = new QLabel(QStringLiteral("No matching task types"), rows_);
    empty_->setObjectName(QStringLiteral("pickerEmpty"));
    QFont emptyFont = empty_->font();
    emptyFont.setItalic(true);
    empty_->setFont(emptyFont);
    empty_->setContentsMargins(10, 10, 10, 10);
    rowsLayout_->addWidget(empty_);
    for (const PaletteEntry& entry : entries_) {
        auto* row = new PickerRow(entry, rows_);
        // Turns the row into its place among the visible rows, which is what highlighted_ counts.
        // No reveal here: scrolling would move the list under the pointer.
        row->onHover = [this, row] {
            const auto shown = visibleRows();
            const auto at = std::find(shown.begin(), shown.end(), row);
            if (at != shown.end()) setHighlight(static_cast<int>(at - shown.begin()), false);
        };
        // Sends the row's own entry, whatever the highlight is at that moment.
        row->onClick = [this, row] { emit entrySelected(row->entry()); };
        rowsLayout_->addWidget(row);
        rowWidgets_.push_back(row);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rowsLayout_->addStretch(1);
    scroll->setWidget(rows_);
    layout->addWidget(scroll, 1);
    connect(search_, &QLineEdit::textChanged, this, &ConnectionPicker::applyFilter);
    connect(search_, &QLineEdit::returnPressed, this, &ConnectionPicker::confirmSelection);
    // With the search still empty this shows every row, hides the "no match" label unless there
    // are no entries, and highlights the first row.
    applyFilter();
}

// Matches any part of the name, ignoring case and outer spaces: " MA " finds "Email". An empty
// search keeps everything. The order of entries_ is kept, and applyFilter() depends on that.
std::vector<PaletteEntry> ConnectionPicker::filteredEntries() const {
    const QString needle = search_->text().trimmed().toLower();
    if (needle.isEmpty()) return entries_;
    std::vector<PaletteEntry> kept;
    for (const auto& entry : entries_) {
        if (QString::fromStdString(entry.name).toLower().contains(needle)) kept.push_back(entry);
    }
    return kept;
}

std::vector<QWidget*> ConnectionPicker::visibleRows() const {
    std::vector<QWidget*> shown;
    for (QWidget* row : rowWidgets_) {
        // isHidden() looks at the row's own flag. isVisible() would be false for every row as long
        // as the picker itself isn't on screen, as during construction.
        if (!row->isHidden()) shown.push_back(row);
    }
    return shown;
}

void ConnectionPicker::applyFilter() {
    const auto kept = filteredEntries();
    std::size_t next = 0;
    // Rows and kept entries share the order of entries_, so one pass pairs them. With rows A, B, C
    // and A, C kept: A matches kept[0], B differs from C and is hidden, C matches kept[1]. Equal
    // names cause no slip, since the filter looks at the name alone and keeps or drops them
    // together.
    for (QWidget* row : rowWidgets_) {
        const auto& entry = static_cast<PickerRow*>(row)->entry();
        const bool show = next < kept.size() && kept[next].name == entry.name;
        if (show) ++next;
        row->setHidden(!show);
    }
    empty_->setHidden(!kept.empty());
    // The old index may lie beyond the shorter list, so every change of the search starts again at
    // the first match. With no match the index is still 0, and its users check for an empty list.
    setHighlight(0, false);
    scroll_->verticalScrollBar()->setValue(0);
}

void ConnectionPicker::setHighlight(int index, bool reveal) {
    highlighted_ = index;
    const auto shown = visibleRows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        static_cast<PickerRow*>(shown[i])->setHighlighted(static_cast<int>(i) == index);
    }
    // A row hidden while highlighted must lose its mark too, or it would come back highlighted
    // beside the current one when the search is cleared.
    for (QWidget* row : rowWidgets_) {
        if (row->isHidden()) static_cast<PickerRow*>(row)->setHighlighted(false);
    }
    if (reveal && index >= 0 && index < static_cast<int>(shown.size())) scroll_->ensureWidgetVisible(shown[index], 0, 0);
}

void ConnectionPicker::moveHighlight(int step) {
    const int count = static_cast<int>(filteredEntries().size());
    if (count == 0) return;
    // The second % count is needed because % keeps the sign in C++. With 5 entries, Up from 0
    // gives -1 % 5 = -1, then 4, then 4; Down from 4 gives 0.
    setHighlight(((highlighted_ + step) % count + count) % count, true);
}

void ConnectionPicker::confirmSelection() {
    const auto entries = filteredEntries();
    // Also guards the clamp below, whose upper limit would be -1 for an empty list.
    if (entries.empty()) return;
    emit entrySelected(entries[std::clamp(highlighted_, 0, static_cast<int>(entries.size()) - 1)]);
}

bool ConnectionPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key go on to the field: a held Backspace keeps deleting, while a held
        // arrow moves the highlight one step.
        if (key->isAutoRepeat()) return false;
        switch (key->key()) {
            case Qt::Key_Escape:
                emit cancelled();
                return true;
            case Qt::Key_Down:
                moveHighlight(1);
                return true;
            case Qt::Key_Up:
                moveHighlight(-1);
                return true;
            // Other keys reach the field as usual. Enter comes back through returnPressed to
            // confirmSelection().
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

ConnectionPickerOverlay::ConnectionPickerOverlay(QPoint anchor, const QString& sourceName,
                                                 std::vector<PaletteEntry> entries, QWidget* parent)
    : QWidget(parent), anchor_(anchor) {
    setObjectName(QStringLiteral("connectionPickerOverlay"));
    picker_ = new ConnectionPicker(sourceName, std::move(entries), this);
    // A child gets no event of its own when its parent is resized, so the overlay watches the
    // parent, which must not be null.
    parent->installEventFilter(this);
    place();
    show();
    raise();
    // Puts the keyboard in the search field, where the picker's event filter listens.
    picker_->searchField()->setFocus();
}

void ConnectionPickerOverlay::place() {
    setGeometry(parentWidget()->rect());
    // In a parent 1000 wide the largest x is 1000 - 420 - 8 = 572, so an anchor at 700 moves to
    // 572. The inner max keeps the upper limit from dropping below 8 in a narrow parent, which
    // std::clamp doesn't allow.
    const int x = std::clamp(anchor_.x(), 8, std::max(8, width() - ConnectionPicker::kWidth - 8));
    const int y = std::clamp(anchor_.y(), 8, std::max(8, this->height() - ConnectionPicker::kMaxHeight - 8));
    // In a low parent the panel shrinks: at a height of 400, y is 8 and the panel gets 384 instead
    // of 460.
    picker_->setGeometry(x, y, ConnectionPicker::kWidth, std::min(ConnectionPicker::kMaxHeight, this->height() - y - 8));
}

bool ConnectionPickerOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void ConnectionPickerOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 10));  // black at 4 %
}

void ConnectionPickerOverlay::mousePressEvent(QMouseEvent* event) {
    // Presses that the picker's own widgets ignore, such as those on its title, travel up to here,
    // so the position has to be tested. The picker's signal is used so that listeners need only
    // one connection for cancelling.
    if (!picker_->geometry().contains(event->pos())) emit picker_->cancelled();
}

}  // namespace fernhollow::ui
