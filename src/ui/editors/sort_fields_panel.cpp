/*
 * Lets the user build an ordered list of sort fields, with entries_ as the one source for what is
 * shown. add(), move(), setDirection() and remove() change that list and then call report(), which
 * draws the rows afresh and emits the new text; an index out of range or a field already present
 * returns before that. Each row carries its list index, which holds only until the next refresh().
 * A drag passes through eventFilter(), where gapAt() turns the pointer's height into a gap and
 * move() takes the entry there.
 */
#include "ui/editors/sort_fields_panel.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVariant>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QLabel* italicLine(const QString& text, const char* objectName, bool grey) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    if (grey)
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return label;
}

// An entry's field name on one line: a name too long for the row is cut with an ellipsis and
// shown whole in the tooltip, so the row's direction box and bin stay in view beside it.
class SortEntryNameLabel : public QLabel {
public:
    explicit SortEntryNameLabel(const QString& name) : full_(name) {
        setText(name);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Asks for room for the whole name even while a cut one is shown. QLabel's own width hint
    // would follow the cut text, and the label would not grow back when the row widens.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
    }
    // Lets the layout shrink the label to eight average characters, or to the full name if that is
    // narrower. At 7 pixels a character, a name with a hint of 122 may go down to 56, while one
    // with a hint of 32 keeps 32.
    QSize minimumSizeHint() const override {
        return {std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 8), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Measured against full_ and not the text now shown, so widening the row brings the whole
        // name back and clears the tooltip.
        const bool cut = fontMetrics().horizontalAdvance(full_) > contentsRect().width();
        setText(cut ? fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()) : full_);
        setToolTip(cut ? full_ : QString());
    }

private:
    QString full_;
};

// The two directions: the drop-down's items in its order, and the add buttons of each field.
struct SortDirectionChoice {
    const char* direction;
    const char* icon;
    const char* letter;
    const char* addTooltip;
    const char* addObjectName;
};
constexpr SortDirectionChoice kSortDirections[] = {{"ASC", "arrow_upward", "A", "Add ascending", "addAscending"},
                                                   {"DESC", "arrow_downward", "D", "Add descending", "addDescending"}};

}  // namespace

SortFieldsPanel::SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), entries_(parseSortOrderConfig(config.toStdString())) {
    setObjectName(QStringLiteral("sortFieldsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel(QStringLiteral("Sort Order:")));
    entryArea_ = new QWidget;
    entryArea_->setObjectName(QStringLiteral("sortEntries"));
    entryRows_ = new QVBoxLayout(entryArea_);
    entryRows_->setContentsMargins(0, 0, 0, 0);
    entryRows_->setSpacing(2);
    layout->addWidget(entryArea_);
    // Where a dragged entry would land: a line in the gap between two rows.
    gapLine_ = new QFrame(entryArea_);
    gapLine_->setObjectName(QStringLiteral("sortDropGap"));
    gapLine_->setStyleSheet(
        QStringLiteral("background: %1;").arg(Theme::css(Theme::instance().color(ColorRole::primary))));
    // The line is a child of the entry area but in no layout, so showGap() can place it freely and
    // refresh() does not remove it with the rows.
    gapLine_->hide();
    layout->addSpacing(8);
    if (fields_.empty()) {
        layout->addWidget(italicLine(
            QStringLiteral("No fields available. Connect this task to a data source task to see available fields."),
            "noFieldsAvailable", true));
    } else {
        layout->addWidget(boldLabel(QStringLiteral("Available Fields:")));
        layout->addWidget(buildAvailable());
    }
    // Comes last because it hides the add buttons of fields already sorted on, which must exist by
    // then. Calling refresh() and not report() means that building the panel emits no change.
    refresh();
}

QWidget* SortFieldsPanel::buildAvailable() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sortAvailableFields"));
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setFixedHeight(kAvailableListHeight);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);
    const QColor icon = Theme::instance().color(ColorRole::primary);
    for (const AclField& field : fields_) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("sortAvailableField"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* name = new QLabel(q(field.name));
        name->setObjectName(QStringLiteral("sortAvailableName"));
        text->addWidget(name);
        text->addWidget(helpLine(QStringLiteral("Type: ") + q(field.type)));
        line->addLayout(text, 1);
        const std::string fieldName = field.name;
        for (const SortDirectionChoice& choice : kSortDirections) {
            QToolButton* button = iconButton(choice.addObjectName, QString::fromLatin1(choice.icon), icon,
                                             QString::fromLatin1(choice.addTooltip));
            const std::string chosen = choice.direction;
            connect(button, &QToolButton::clicked, this, [this, fieldName, chosen] { add(fieldName, chosen); });
            line->addWidget(button);
            // Both buttons of a field are stored under the same name, hence a map with repeated
            // keys; refresh() hides or shows them together.
            addButtons_.emplace(fieldName, button);
        }
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

bool SortFieldsPanel::contains(const std::string& field) const {
    return std::any_of(entries_.begin(), entries_.end(), [&field](const SortOrderEntry& e) { return e.field == field; });
}

void SortFieldsPanel::add(const std::string& field, const std::string& direction) {
    if (contains(field)) return;
    entries_.push_back({field, direction});
    report();
}

// With entries A, B, C, D, move(0, 3) means the gap before D: to drops to 2, A is taken out, and
// inserting at 2 gives B, C, A, D. The gaps on either side of an entry leave it in place, so
// move(1, 1) and move(1, 2) both return without a report.
void SortFieldsPanel::move(std::size_t from, std::size_t to) {
    if (from >= entries_.size() || to > entries_.size()) return;
    // The gap is counted before the entry leaves its place.
    if (to > from) --to;
    if (to == from) return;
    SortOrderEntry moved = entries_[from];
    entries_.erase(entries_.begin() + static_cast<long>(from));
    entries_.insert(entries_.begin() + static_cast<long>(to), std::move(moved));
    report();
}

// A row's middle decides: above it the gap before the row is meant, below it a later one. With two
// rows 24 high at tops 0 and 26, the middles are 11 and 37, so a height of 20 gives gap 1 and 40
// gives gap 2. The point is mapped into entryArea_ because the rows' geometry is relative to it.
std::size_t SortFieldsPanel::gapAt(const QPoint& global) const {
    const int y = entryArea_->mapFromGlobal(global).y();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i] && y < rows_[i]->geometry().center().y()) return i;
    }
    return rows_.size();
}

void SortFieldsPanel::showGap(std::optional<std::size_t> gap) {
    if (!gap || rows_.empty()) {
        gapLine_->hide();
        return;
    }
    const QWidget* below = *gap < rows_.size() ? rows_[*gap].data() : nullptr;
    const QWidget* last = rows_.back().data();
    // The line fills the 2 pixels of spacing above the row: with a top of 26 it covers 24 and 25.
    // Above the first row this would be -2, which is raised to 0 below. For the end gap it starts
    // just under the last row.
    const int y = below ? below->geometry().top() - 2 : (last ? last->geometry().bottom() + 1 : 0);
    gapLine_->setGeometry(0, std::max(0, y), entryArea_->width(), 2);
    // The rows are created after the line and would otherwise be stacked above it.
    gapLine_->raise();
    gapLine_->show();
}

// A press on an entry's handle starts a drag; the release drops the entry into the gap under the
// pointer. The handle holds the pointer from press to release, so the moves and the release come here.
bool SortFieldsPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle || handle->objectName() != QLatin1String("sortEntryHandle")) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                dragFrom_ = handle->property("sortEntry").toULongLong();
                handle->setCursor(Qt::ClosedHandCursor);
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (dragFrom_) {
                showGap(gapAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragFrom_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The drag is ended and the handle restored before move(), because move() may
                // redraw the rows and schedule this very handle for deletion.
                const std::size_t from = *dragFrom_;
                dragFrom_.reset();
                showGap(std::nullopt);
                handle->setCursor(Qt::OpenHandCursor);
                // A plain click changes nothing: released on row i it gives gap i in the upper
                // half or i + 1 in the lower half, and move() treats both as staying put.
                move(from, gapAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void SortFieldsPanel::setDirection(std::size_t entry, const std::string& direction) {
    if (entry >= entries_.size()) return;
    entries_[entry].direction = direction;
    report();
}

void SortFieldsPanel::remove(std::size_t entry) {
    if (entry >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<long>(entry));
    report();
}

// The rows are redrawn before the signal goes out, so a receiver of changed finds the panel
// already showing the new order.
void SortFieldsPanel::report() {
    refresh();
    emit changed(QString::fromStdString(config()));
}

// The entry rows drawn afresh; the old ones go once the event that changed them is over.
void SortFieldsPanel::refresh() {
    // Cleared ahead of the early return below, as gapAt() and showGap() take the number of rows
    // from this list.
    rows_.clear();
    for (auto& [field, button] : addButtons_) {
        if (button) button->setVisible(!contains(field));
    }
    // takeAt() hands over the layout item but leaves its widget alive, so each is disposed of
    // separately. The widget is hidden at once and deleted later, because the click or drag that
    // led here may still be running inside it.
    while (QLayoutItem* item = entryRows_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (entries_.empty()) {
        entryRows_->addWidget(italicLine(QStringLiteral("No sort fields selected"), "noSortFields", false));
        return;
    }
    const QColor icon = Theme::instance().color(ColorRole::icon);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("sortEntry"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* handle = new QLabel;
        handle->setObjectName(QStringLiteral("sortEntryHandle"));
        handle->setPixmap(IconFont::pixmap(QStringLiteral("drag_indicator"), icon, 20));
        handle->setToolTip(QStringLiteral("Drag to reorder"));
        handle->setCursor(Qt::OpenHandCursor);
        // eventFilter() reads this index back when a drag starts.
        handle->setProperty("sortEntry", QVariant::fromValue<qulonglong>(i));
        handle->installEventFilter(this);
        line->addWidget(handle);
        auto* name = new SortEntryNameLabel(q(entries_[i].field));
        name->setObjectName(QStringLiteral("sortEntryField"));
        line->addWidget(name);
        // The type of the first input field of that name; "()" for a field no longer among them.
        const auto input = std::find_if(fields_.begin(), fields_.end(),
                                        [&](const AclField& field) { return field.name == entries_[i].field; });
        QLabel* type = helpLine(QStringLiteral("(") + (input == fields_.end() ? QString() : q(input->type)) +
                                QStringLiteral(")"));
        type->setObjectName(QStringLiteral("sortEntryType"));
        line->addWidget(type, 1);
        auto* direction = new QComboBox;
        direction->setObjectName(QStringLiteral("sortDirection"));
        // As wide as its widest item, and never squeezed below that by a long field name.
        direction->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const SortDirectionChoice& choice : kSortDirections) {
            direction->addItem(IconFont::icon(QString::fromLatin1(choice.icon), icon, 16), QString::fromLatin1(choice.letter),
                               QString::fromLatin1(choice.direction));
        }
        // findData() gives -1 for a stored direction that is neither ASC nor DESC, and the box
        // then shows the first item, ASC. The entry itself keeps its stored text until the user
        // picks a direction.
        direction->setCurrentIndex(std::max(0, direction->findData(q(entries_[i].direction))));
        // activated comes only from a choice by the user, so setting the index above does not
        // report a change. The item's data, ASC or DESC, is stored and not the letter shown.
        connect(direction, &QComboBox::activated, this, [this, i, direction](int index) {
            setDirection(i, direction->itemData(index).toString().toStdString());
        });
        line->addWidget(direction);
        QToolButton* bin = iconButton("removeSortEntry", QStringLiteral("delete"), Theme::instance().color(ColorRole::error),
                                      QStringLiteral("Remove from sort"));
        connect(bin, &QToolButton::clicked, this, [this, i] { remove(i); });
        line->addWidget(bin);
        entryRows_->addWidget(row);
        // Added in the order of entries_, so a gap counted over rows_ is also a position in
        // entries_.
        rows_.emplace_back(row);
    }
}

}  // namespace fernhollow::ui
