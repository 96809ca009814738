/*
 * Shows two lists as views rebuilt from the owner's data. box() puts each list in a stacked layout
 * together with a placeholder text, and setRows() refills both lists and picks the page to show.
 * The buttons hold plain row numbers that count within the latest setRows() call. Clicks and drags
 * go through later(), so they reach the owner from the event loop; the owner changes its data and
 * calls setRows() again, which gives the rows fresh numbers.
 */
#include "ui/editors/field_pick_lists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QLabel* typeLabel(const QString& type) {
    auto* label = new QLabel(" (" + type + ")");
    label->setStyleSheet("color: gray; font-size: 12px;");
    return label;
}

QLabel* emptyLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet("color: gray; font-style: italic;");
    return label;
}

// A list row of widgets, as tall as its buttons.
void addRow(QListWidget* list, QWidget* row) {
    auto* item = new QListWidgetItem(list);
    // A list item does not take its size from the widget set on it, so the size is given here.
    // expandedTo() picks the larger value in each direction: a hint 18 high with a minimum of 26
    // gives 26.
    item->setSizeHint(row->sizeHint().expandedTo(row->minimumSize()));
    list->setItemWidget(item, row);
}

}  // namespace

// The parameter has been moved from once the body runs, so everything below reads options_
// instead.
FieldPickLists::FieldPickLists(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    available_ = new QListWidget;
    available_->setObjectName("availableFields");
    available_->setSelectionMode(QAbstractItemView::NoSelection);
    chosen_ = new QListWidget;
    chosen_->setObjectName("chosenFields");
    chosen_->setSelectionMode(QAbstractItemView::SingleSelection);
    chosen_->setDragDropMode(QAbstractItemView::InternalMove);
    chosen_->setDefaultDropAction(Qt::MoveAction);
    emptyAvailable_ = emptyLabel(options_.emptyAvailable);
    emptyChosen_ = emptyLabel(options_.emptyChosen);
    emptyChosen_->setObjectName("emptyChosen");

    // Both stay null without bulkButtons, and box() then leaves the button out of its header.
    QPushButton* selectAll = nullptr;
    QPushButton* deselectAll = nullptr;
    if (options_.bulkButtons) {
        selectAll = new QPushButton("Select All");
        selectAll->setObjectName("selectAllFields");
        deselectAll = new QPushButton("Deselect All");
        deselectAll->setObjectName("deselectAllFields");
        connect(selectAll, &QPushButton::clicked, this, [this] { later([this] { emit selectAllClicked(); }); });
        connect(deselectAll, &QPushButton::clicked, this, [this] { later([this] { emit deselectAllClicked(); }); });
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box(options_.availableTitle, available_, emptyAvailable_, selectAll, availableStack_), 1);
    row->addWidget(box(options_.chosenTitle, chosen_, emptyChosen_, deselectAll, chosenStack_), 1);

    // The destination counts positions as they were before the move: dragging the first of three
    // entries to the end reports start 0 and destination 3. The end row is ignored because single
    // selection drags one row at a time. The list is still handling its drop here, so the report
    // has to wait before the owner may clear the list through setRows().
    connect(chosen_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                later([this, start, destination] { emit moved(start, destination); });
            });
}

// Hands the new stacked layout back through the stack reference. Page 0 is the list and page 1 the
// empty text; setRows() switches by these numbers, so the order of the two addWidget() calls on
// the stack matters.
QWidget* FieldPickLists::box(const QString& title, QListWidget* list, QLabel* empty, QPushButton* bulk,
                             QStackedLayout*& stack) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(boldLabel(title), 1);
    if (bulk) header->addWidget(bulk);
    layout->addLayout(header);
    auto* frame = new QWidget;
    // The fixed height keeps the box the same size whichever page is shown and however many rows
    // there are.
    frame->setFixedHeight(options_.height);
    stack = new QStackedLayout(frame);
    stack->addWidget(list);
    auto* emptyHolder = new QWidget;
    emptyHolder->setObjectName("emptyHolder");
    // The id selector keeps the border on the holder; a bare rule would also put a frame around
    // the label inside it.
    emptyHolder->setStyleSheet("#emptyHolder { border: 1px solid lightgray; border-radius: 4px; }");
    auto* emptyLayout = new QVBoxLayout(emptyHolder);
    emptyLayout->addWidget(empty);
    stack->addWidget(emptyHolder);
    layout->addWidget(frame);
    return column;
}

// Measures a throwaway icon button on the first call and keeps the result for the rest of the run.
// It builds a widget, so the application object must exist by then.
QSize FieldPickLists::buttonSize() const {
    static const QSize size = [] {
        QToolButton probe;
        probe.setIcon(IconFont::icon("add_circle", Qt::gray, 18));
        probe.setAutoRaise(true);
        return probe.sizeHint();
    }();
    return size;
}

// The queued connection delays the call even within the same thread. A row button's click handler
// has thus returned before setRows() can delete that button. Qt drops the queued call if this
// widget is destroyed first.
void FieldPickLists::later(std::function<void()> emitter) {
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

void FieldPickLists::setRows(const std::vector<AvailableRow>& available, const std::vector<ChosenRow>& chosen) {
    const QColor green = Theme::instance().color(ColorRole::success);
    const QColor red = Theme::instance().color(ColorRole::error);
    const QColor blue = Theme::instance().color(ColorRole::primary);
    // Clearing also disposes of the old row widgets. It resets the model rather than moving rows,
    // so a rebuild is not reported as a move.
    available_->clear();
    for (std::size_t i = 0; i < available.size(); ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 0, 2, 0);
        auto* name = new QLabel(available[i].name);
        name->setObjectName("availableName");
        layout->addWidget(name);
        layout->addWidget(typeLabel(available[i].type));
        layout->addStretch(1);
        if (available[i].addable) {
            auto* add = iconButton("addField", "add_circle", green, options_.addTooltip);
            add->setProperty("field", available[i].name);
            // The row number is copied into both lambdas, as the loop is long over when the click
            // arrives.
            connect(add, &QToolButton::clicked, this, [this, i] { later([this, i] { emit addClicked(int(i)); }); });
            layout->addWidget(add);
        }
        // Rows without their button stay as tall and as wide as the others.
        if (!available[i].addable) layout->addSpacing(buttonSize().width());
        // addRow() takes this minimum into account, which gives a row without a button its full
        // height.
        row->setMinimumHeight(buttonSize().height());
        addRow(available_, row);
    }
    availableStack_->setCurrentIndex(available.empty() ? 1 : 0);

    chosen_->clear();
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(2, 0, 2, 0);
        auto* handle = new QLabel;
        // Drawn for the widget's pixel ratio so that the handle stays sharp on scaled displays.
        handle->setPixmap(IconFont::pixmap("drag_indicator", Qt::gray, 18, devicePixelRatioF()));
        handle->setToolTip("Drag to reorder");
        handle->setCursor(Qt::OpenHandCursor);
        layout->addWidget(handle);
        auto* name = new QLabel(chosen[i].name);
        name->setObjectName("chosenName");
        layout->addWidget(name);
        layout->addWidget(typeLabel(chosen[i].type));
        layout->addStretch(1);
        if (!chosen[i].toggleIcon.isEmpty()) {
            auto* toggle = iconButton("toggleEntry", chosen[i].toggleIcon, blue, chosen[i].toggleTooltip);
            connect(toggle, &QToolButton::clicked, this, [this, i] { later([this, i] { emit toggleClicked(int(i)); }); });
            layout->addWidget(toggle);
        }
        auto* remove = iconButton("removeField", "remove_circle", red, options_.removeTooltip);
        connect(remove, &QToolButton::clicked, this, [this, i] { later([this, i] { emit removeClicked(int(i)); }); });
        layout->addWidget(remove);
        addRow(chosen_, row);
    }
    chosenStack_->setCurrentIndex(chosen.empty() ? 1 : 0);
}

}  // namespace fernhollow::ui
