/*
 * Lets the user choose and order the fields of an export, and builds the switch rows of the export
 * editors. The panel keeps no choice of its own: clicks and drags change the ExportFieldSelection,
 * and refresh() then rebuilds both lists from it. That selection belongs to the caller and must
 * outlive the panel. Row numbers are positions in the selection as last drawn, so a change made to
 * it from outside shows only after the next refresh. Rebuilding deletes the row widgets, which is
 * why row buttons and drags reach refresh() through queued calls.
 */
#include "ui/editors/export_fields_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QString fieldLabel(const std::string& name, const std::string& type) {
    return QString::fromStdString(name) + " (" + QString::fromStdString(type) + ")";
}

}  // namespace

// The box comes back unchecked and unconnected, so the caller can set the stored value first and
// connect afterwards. The subtitle's left margin of 24 indents it below the switch text.
QCheckBox* switchWithSubtitle(QVBoxLayout* into, const QString& text, const QString& subtitle, const char* objectName) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    into->addWidget(box);
    if (!subtitle.isEmpty()) {
        auto* note = new QLabel(subtitle);
        note->setWordWrap(true);
        note->setContentsMargins(24, 0, 0, 4);
        note->setStyleSheet("color: gray; font-size: 12px;");
        into->addWidget(note);
    }
    return box;
}

ExportFieldsPanel::ExportFieldsPanel(ExportFieldSelection* selection, std::vector<AclField> inputFields, QWidget* parent)
    : QWidget(parent), selection_(selection), inputFields_(std::move(inputFields)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    includeAll_ = new QCheckBox("Include all available fields");
    includeAll_->setObjectName("includeAllFields");
    // Set before the connection below, so the stored value is not written back; the refresh() at
    // the end of the constructor brings the lists in line with it.
    includeAll_->setChecked(selection_->includeAll());
    layout->addWidget(includeAll_);

    chooser_ = new QWidget;
    auto* chooser = new QVBoxLayout(chooser_);
    chooser->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* all = new QPushButton("Select All");
    all->setObjectName("selectAllFields");
    auto* none = new QPushButton("Deselect All");
    none->setObjectName("deselectAllFields");
    buttons->addWidget(all);
    buttons->addWidget(none);
    chooser->addLayout(buttons);
    auto* columns = new QGridLayout;
    columns->addWidget(boldLabel("Available Fields:"), 0, 0);
    columns->addWidget(boldLabel("Export Fields:"), 0, 1);
    available_ = new QListWidget;
    available_->setObjectName("availableFields");
    exported_ = new QListWidget;
    exported_->setObjectName("exportFields");
    // Rows can only be moved within this list, not dragged over from the available fields. The
    // rowsMoved handler below carries such a move into the selection.
    exported_->setDragDropMode(QAbstractItemView::InternalMove);
    exported_->setDefaultDropAction(Qt::MoveAction);
    for (QListWidget* list : {available_, exported_}) {
        list->setFixedHeight(300);
        list->setMinimumWidth(200);
    }
    columns->addWidget(available_, 1, 0);
    columns->addWidget(exported_, 1, 1);
    chooser->addLayout(columns);
    layout->addWidget(chooser_);

    connect(includeAll_, &QCheckBox::toggled, this, [this](bool on) {
        selection_->setIncludeAll(on);
        refresh();
    });
    connect(all, &QPushButton::clicked, this, [this] {
        selection_->selectAll(inputFields_);
        refresh();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        selection_->deselectAll();
        refresh();
    });
    // Qt gives `to` as the row before which the item lands, counted before the move: dragging the
    // first of three rows to the end gives from 0 and to 3, not 2. Both numbers go to reorder as
    // they are. The refresh waits for the event loop, because clearing the list inside this signal
    // would empty the model while the drop is still being handled.
    connect(exported_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                selection_->reorder(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
                QMetaObject::invokeMethod(this, &ExportFieldsPanel::refresh, Qt::QueuedConnection);
            });
    refresh();
}

// The available fields are worked out again here, so the row is checked against the present
// selection. Out-of-range rows do nothing, such as row 0 when only the "No fields available" line
// is shown.
void ExportFieldsPanel::addAvailableAt(int row) {
    const std::vector<AclField> available = selection_->available(inputFields_);
    if (row < 0 || row >= static_cast<int>(available.size())) return;
    selection_->add(available[static_cast<std::size_t>(row)].name);
    refresh();
}

// The row counts in export order, the order of selection_->selected().
void ExportFieldsPanel::removeExportedAt(int row) {
    selection_->removeAt(static_cast<std::size_t>(row));
    refresh();
}

namespace {

// Adds the item with a small button at its right end; the caller connects the button.
QToolButton* addRowButton(QListWidget* list, QListWidgetItem* item, const char* name, const QIcon& icon,
                          const QString& tip) {
    // The item must be in the list before setItemWidget can attach the cell to it. The list then
    // owns the cell and deletes it on clear().
    list->addItem(item);
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet("QToolButton { padding: 1px; }");
    // The row is as tall as the button, so the list does not squeeze its icon.
    item->setSizeHint(QSize(0, 24));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 4, 0);
    // The stretch pushes the button to the right, leaving the item's own text visible on the left.
    row->addStretch(1);
    row->addWidget(button);
    list->setItemWidget(item, cell);
    return button;
}

}  // namespace

void ExportFieldsPanel::refresh() {
    // The lists are filled even while hidden, so they are up to date when the switch is turned
    // off.
    chooser_->setVisible(!selection_->includeAll());
    available_->clear();
    exported_->clear();
    const QColor add = Theme::instance().color(ColorRole::success);
    const QColor remove = Theme::instance().color(ColorRole::error);
    const std::vector<AclField> available = selection_->available(inputFields_);
    if (available.empty()) {
        auto* item = new QListWidgetItem("No fields available");
        // Without flags the placeholder can be neither selected nor dragged.
        item->setFlags(Qt::NoItemFlags);
        available_->addItem(item);
    }
    for (std::size_t i = 0; i < available.size(); ++i) {
        auto* item = new QListWidgetItem(fieldLabel(available[i].name, available[i].type));
        QToolButton* button = addRowButton(available_, item, "addField", IconFont::icon("add_circle", add, 18), "Add to export");
        // Queued because addAvailableAt ends in refresh(), which deletes this very button; a
        // direct call would do so while its clicked signal is still running. The index stays right
        // because each rebuild connects new buttons with new numbers.
        connect(button, &QToolButton::clicked, this, [this, i] { addAvailableAt(static_cast<int>(i)); }, Qt::QueuedConnection);
    }
    const auto& selected = selection_->selected();
    if (selected.empty()) {
        auto* item = new QListWidgetItem("No fields selected for export");
        item->setFlags(Qt::NoItemFlags);
        exported_->addItem(item);
    }
    const QIcon handle = IconFont::icon("drag_indicator", Qt::gray, 18);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        // The selection holds only names, so the type is looked up among the input fields.
        auto* item = new QListWidgetItem(handle, fieldLabel(selected[i], ExportFieldSelection::typeOf(selected[i], inputFields_)));
        QToolButton* button =
            addRowButton(exported_, item, "removeField", IconFont::icon("remove_circle", remove, 18), "Remove from export");
        connect(button, &QToolButton::clicked, this, [this, i] { removeExportedAt(static_cast<int>(i)); }, Qt::QueuedConnection);
    }
    // With nothing selected the list holds just the placeholder, so there is nothing to drag.
    exported_->setDragEnabled(!selected.empty());
}

}  // namespace fernhollow::ui
