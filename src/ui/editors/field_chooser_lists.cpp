/*
 * Builds the two columns of a field chooser, fields on offer and entries chosen, along with the
 * titles and warnings around them. Each list turns the data it is given into rows with a cell
 * widget laid over them, and reports clicks and drags as signals without changing the owner's
 * data. The owner updates its own state and sets the rows again, which clears and rebuilds the
 * list. As that rebuild destroys the very button or row being handled, clicks are delivered
 * through queued connections and drops through a zero timer.
 */
#include "ui/editors/field_chooser_lists.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

void addEmptyRow(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text);
    // Without flags the placeholder cannot be selected, dragged or used. It is still a row of the
    // widget, so count() is 1 for an empty list.
    item->setFlags(Qt::NoItemFlags);
    QFont font = list->font();
    font.setItalic(true);
    item->setFont(font);
    list->addItem(item);
}

QToolButton* rowButton(const char* name, const QString& icon, ColorRole color, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(IconFont::icon(icon, Theme::instance().color(color), 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setStyleSheet("QToolButton { padding: 1px; }");
    return button;
}

// The item's cell covers the whole row: the drag handle, the label (elided when the row is
// short of room), the entry's own control and the button at the right end. The item keeps its
// text for keyboard search and tests; the cell paints over it.
void setRowCell(QListWidget* list, QListWidgetItem* item, const QIcon& handle, QWidget* control, QToolButton* button) {
    auto* cell = new QWidget;
    cell->setAutoFillBackground(true);
    // The opaque fill hides the item's own text, which would otherwise show through behind the
    // label.
    cell->setBackgroundRole(QPalette::Base);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    if (!handle.isNull()) {
        auto* grip = new QLabel;
        grip->setPixmap(handle.pixmap(18, 18));
        // Mouse presses on the grip pass through to what lies behind it, so a drag can start
        // there; the text label does the same.
        grip->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(grip);
    }
    auto* label = new QLabel(item->text());
    label->setObjectName("rowLabel");
    label->setMinimumWidth(40);
    // Ignored leaves the text's natural width out of the layout, so a long name cannot push the
    // control and the button out of the row. The tooltip carries the full text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(item->text());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!(item->flags() & Qt::ItemIsEnabled)) label->setEnabled(false);
    row->addWidget(label, 1);
    if (control) row->addWidget(control);
    if (button) row->addWidget(button);
    // Rows are at least 26 pixels high and grow for a taller control: a cell asking for 22 gets
    // 26, one asking for 34 gets 34. The width hint of 0 keeps a row from asking for sideways
    // scrolling.
    const int height = std::max(26, cell->sizeHint().height());
    item->setSizeHint(QSize(0, height));
    list->setItemWidget(item, cell);
}

void setupList(QListWidget* list, const char* objectName, int height) {
    list->setObjectName(objectName);
    list->setFixedHeight(height);
    list->setMinimumWidth(220);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setStyleSheet(QString("QListWidget { border: 1px solid %1; border-radius: 6px; padding: 2px; }")
                            .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
}

}  // namespace

QString fieldWithType(const std::string& name, const std::string& type) {
    return QString::fromStdString(name) + " (" + QString::fromStdString(type) + ")";
}

AvailableFieldList::AvailableFieldList(const char* objectName, QString addTip, QString emptyText, int height,
                                       QWidget* parent)
    : QListWidget(parent), addTip_(std::move(addTip)), emptyText_(std::move(emptyText)) {
    setupList(this, objectName, height);
}

// Keeps a copy of the fields in row order, because the buttons carry only an index and addAt()
// looks the name up in that copy. With no `addable` function, every field gets a button.
void AvailableFieldList::setFields(const std::vector<AclField>& fields,
                                   const std::function<bool(const AclField&)>& addable) {
    clear();
    fields_ = fields;
    if (fields.empty()) addEmptyRow(this, emptyText_);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto* item = new QListWidgetItem(fieldWithType(fields[i].name, fields[i].type));
        item->setFlags(Qt::ItemIsEnabled);
        addItem(item);
        QToolButton* button = nullptr;
        if (!addable || addable(fields[i])) {
            button = rowButton("addField", "add_circle", ColorRole::success, addTip_);
            // Queued: the click's handler rebuilds this list, which deletes the button.
            connect(button, &QToolButton::clicked, this, [this, i] { addAt(static_cast<int>(i)); }, Qt::QueuedConnection);
        }
        setRowCell(this, item, QIcon(), nullptr, button);
    }
}

void AvailableFieldList::addAt(int row) {
    // A queued click can arrive after the list has been set again with fewer fields, and the
    // placeholder row has no field behind it, so the index is checked first.
    if (row < 0 || row >= static_cast<int>(fields_.size())) return;
    emit addRequested(QString::fromStdString(fields_[static_cast<std::size_t>(row)].name));
}

ChosenFieldList::ChosenFieldList(const char* objectName, QString removeTip, QString emptyText, int height,
                                 QWidget* parent)
    : QListWidget(parent), removeTip_(std::move(removeTip)), emptyText_(std::move(emptyText)) {
    setupList(this, objectName, height);
    // Has to follow setupList(), which turns selection off for both kinds of list.
    setSelectionMode(QAbstractItemView::SingleSelection);  // a drag carries the selected row
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    connect(model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int slot) {
                // After the view's own move has finished: the owner then sets the entries anew.
                QTimer::singleShot(0, this, [this, from, slot] { emit moveRequested(from, slot); });
            });
}

// Reads the reorder and handle settings while building, so changing them later shows only after
// the next call. The entry count comes from the data and stays 0 when the placeholder is shown.
void ChosenFieldList::setEntries(const std::vector<Entry>& entries) {
    clear();
    entries_ = static_cast<int>(entries.size());
    if (entries.empty()) addEmptyRow(this, emptyText_);
    setDragEnabled(reorderable_ && !entries.empty());
    const QIcon handle = reorderable_ && handles_ ? IconFont::icon("drag_indicator", Qt::gray, 18) : QIcon();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries[i].label);
        // No row accepts drops onto itself, so a dragged entry lands between rows and does not
        // replace one.
        item->setFlags(reorderable_ ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        addItem(item);
        QToolButton* button = nullptr;
        if (entries[i].removable) {
            button = rowButton("removeField", "remove_circle", ColorRole::error, removeTip_);
            connect(button, &QToolButton::clicked, this, [this, i] { removeAt(static_cast<int>(i)); }, Qt::QueuedConnection);
        }
        // The control function runs on every rebuild and must return a new widget each time,
        // because the earlier one goes with its old cell. A null handle leaves the grip out.
        setRowCell(this, item, handle, entries[i].control ? entries[i].control() : nullptr, button);
    }
}

// Both titles share one grid row, so the lists start at the same height even if one title is
// taller. The shares are relative: 2 and 1 aim at two thirds and one third of the width.
void addChooserColumns(QVBoxLayout* into, QWidget* leftTitle, QWidget* left, QWidget* rightTitle, QWidget* right,
                       int leftShare, int rightShare) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->addWidget(leftTitle, 0, 0);
    grid->addWidget(rightTitle, 0, 1);
    grid->addWidget(left, 1, 0, Qt::AlignTop);
    grid->addWidget(right, 1, 1, Qt::AlignTop);
    grid->setColumnStretch(0, leftShare);
    grid->setColumnStretch(1, rightShare);
    into->addLayout(grid);
}

QWidget* sectionTitle(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    label->setContentsMargins(0, 8, 0, 2);
    return label;
}

std::vector<ChosenFieldList::Entry> namedEntries(const std::vector<std::string>& names,
                                                 const std::vector<AclField>& inputs) {
    std::vector<ChosenFieldList::Entry> entries;
    // Entries keep the order of the names, so a row reported by the list is also the index into
    // `names`. The empty control and the default `removable` give a plain row with a remove
    // button.
    for (const std::string& name : names) entries.push_back({fieldWithType(name, chosen_list::typeOf(name, inputs)), {}});
    return entries;
}

QLabel* warningText(const QString& text, const char* objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::warning))));
    return label;
}

QWidget* warningNote(const QString& text, const char* objectName) {
    const QColor orange = Theme::instance().color(ColorRole::warning);
    auto* note = new QFrame;
    note->setObjectName(objectName);
    // The rule names this one frame by its object name. QLabel is itself a QFrame, so a rule for
    // QFrame alone would also draw the border round the icon and the text inside.
    note->setStyleSheet(QString("QFrame#%1 { border: 1px solid %2; border-radius: 6px; }").arg(objectName, Theme::css(orange)));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(10, 8, 10, 8);
    auto* icon = new QLabel;
    icon->setPixmap(IconFont::icon("warning_amber", orange, 20).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName("warningText");
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1;").arg(Theme::css(orange)));
    row->addWidget(label, 1);
    return note;
}

}  // namespace fernhollow::ui
