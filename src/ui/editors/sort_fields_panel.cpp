#include "ui/editors/sort_fields_panel.h"

#include <algorithm>

#include <QVBoxLayout>

#include "core/task_editors/list_reorder.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

SortFieldsPanel::SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), entries_(parseSortOrderConfig(config.toStdString())) {
    setObjectName(QStringLiteral("sortFieldsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FieldPickLists::Options pick;
    pick.chosenTitle = "Sort Order:";
    pick.emptyChosen = "No sort fields selected";
    pick.addTooltip = "Add to sort";
    pick.removeTooltip = "Remove from sort";
    pick.height = 300;
    lists_ = new FieldPickLists(pick, this);
    layout->addWidget(lists_);
    connect(lists_, &FieldPickLists::addClicked, this, [this](int row) {
        if (row >= 0 && row < int(fields_.size())) add(fields_[std::size_t(row)].name, "ASC");
    });
    connect(lists_, &FieldPickLists::toggleClicked, this, [this](int row) {
        if (row >= 0) toggleDirection(std::size_t(row));
    });
    connect(lists_, &FieldPickLists::removeClicked, this, [this](int row) {
        if (row >= 0) remove(std::size_t(row));
    });
    connect(lists_, &FieldPickLists::moved, this, [this](int from, int to) {
        if (from >= 0 && to >= 0) move(std::size_t(from), std::size_t(to));
    });
    refresh();
}

void SortFieldsPanel::add(const std::string& field, const std::string& direction) {
    entries_.push_back({field, direction});
    report();
}

void SortFieldsPanel::setDirection(std::size_t entry, const std::string& direction) {
    if (entry >= entries_.size()) return;
    entries_[entry].direction = direction;
    report();
}

void SortFieldsPanel::toggleDirection(std::size_t entry) {
    if (entry >= entries_.size()) return;
    setDirection(entry, entries_[entry].direction == "ASC" ? "DESC" : "ASC");
}

void SortFieldsPanel::remove(std::size_t entry) {
    if (entry >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<long>(entry));
    report();
}

void SortFieldsPanel::move(std::size_t from, std::size_t to) {
    moveListEntry(entries_, from, to);
    report();
}

void SortFieldsPanel::report() {
    refresh();
    emit changed(QString::fromStdString(config()));
}

std::string SortFieldsPanel::typeOf(const std::string& name) const {
    for (const AclField& field : fields_) {
        if (field.name == name) return field.type;
    }
    return {};
}

void SortFieldsPanel::refresh() {
    std::vector<FieldPickLists::AvailableRow> available;
    for (const AclField& field : fields_) {
        const bool sorted = std::any_of(entries_.begin(), entries_.end(),
                                        [&](const SortOrderEntry& e) { return e.field == field.name; });
        available.push_back({q(field.name), q(field.type), !sorted});
    }
    std::vector<FieldPickLists::ChosenRow> chosen;
    for (const SortOrderEntry& entry : entries_) {
        const bool ascending = entry.direction == "ASC";
        chosen.push_back({q(entry.field), q(typeOf(entry.field)), ascending ? "arrow_upward" : "arrow_downward",
                          ascending ? "Sort ascending" : "Sort descending"});
    }
    lists_->setRows(available, chosen);
}

}  // namespace fernhollow::ui
