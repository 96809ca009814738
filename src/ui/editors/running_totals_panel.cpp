/*
 * Shows the settings of a running total as three pairs of lists (totals, breaks and sort order)
 * and a pre-sort box, all drawn from one `state_`. The widgets only report what the user did: each
 * handler changes `state_` and then calls `edited`, which redraws the lists from it and sends out
 * the new configuration text. The constructor creates all the lists before its first `refresh`,
 * because that call fills them all. Row numbers reported by the break and sort lists are used as
 * indexes into the matching vector in `state_`, so the entries must keep that vector's order.
 */
#include "ui/editors/running_totals_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/task_editors/chosen_list.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace running_totals_panel_detail {

// The label is created without a parent; it gets one when the row it sits in is added to the
// panel's layout.
QWidget* infoMark(const QString& tip) {
    auto* info = new QLabel;
    info->setPixmap(IconFont::icon("info_outline", Qt::gray, 18).pixmap(18, 18));
    info->setToolTip(tip);
    return info;
}

// "Amount (Numeric | 2 decimals)"
QString fieldWithDecimals(const std::string& name, const std::vector<AclField>& fields) {
    for (const AclField& field : fields) {
        if (field.name != name) continue;
        QString type = QString::fromStdString(field.type);
        // Decimals are shown only when set and above zero: a Numeric field with 2 gives "Amount
        // (Numeric | 2 decimals)", with 0 or none just "Amount (Numeric)".
        if (field.decimals && *field.decimals > 0) type += " | " + QString::number(*field.decimals) + " decimals";
        return QString::fromStdString(name) + " (" + type + ")";
    }
    // A name that `fields` lacks still gets a text, so `refresh` produces one row per stored name
    // and the row numbers keep matching the state.
    return fieldWithType(name, "Unknown");
}

}  // namespace running_totals_panel_detail

RunningTotalsPanel::RunningTotalsPanel(const std::string& config, const std::vector<AclField>& inputs, QWidget* parent)
    : QWidget(parent), state_(config, inputs) {
    using namespace running_totals_panel_detail;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    totalAvailable_ = new AvailableFieldList("totalAvailable", "Add field", "No fields available", 170);
    totalChosen_ = new ChosenFieldList("totalChosen", "Remove field", "No fields selected", 170);
    totalChosen_->setReorderable(false);
    breakAvailable_ = new AvailableFieldList("breakAvailable", "Add break field", "No fields available", 170);
    breakChosen_ = new ChosenFieldList("breakChosen", "Remove break field", "No break fields selected", 170);
    // No handler for moves is connected to this list below, so dragging its rows is switched off.
    breakChosen_->setReorderable(false);
    layout->addWidget(sectionTitle("Total Fields"));
    addChooserColumns(layout, boldLabel("Available Fields:"), totalAvailable_, boldLabel("Selected Fields:"), totalChosen_);
    layout->addWidget(sectionTitle("Break Fields"));
    addChooserColumns(layout, boldLabel("Available Fields:"), breakAvailable_, boldLabel("Selected Break Fields:"),
                      breakChosen_);
    auto* presortRow = new QHBoxLayout;
    auto* presort = new QCheckBox("Pre-sort data before running totals");
    presort->setObjectName("presort");
    // Set before `toggled` is connected further down, so loading a stored setting does not count
    // as an edit.
    presort->setChecked(state_.presort);
    presortRow->addWidget(presort);
    presortRow->addWidget(infoMark("Adds the PRESORT parameter to the RUNNING TOTALS command"));
    presortRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(presortRow);
    // The sort lists sit in a widget of their own so that `refresh` can show or hide them with one
    // call.
    sortSection_ = new QWidget;
    auto* sortLayout = new QVBoxLayout(sortSection_);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    sortAvailable_ = new AvailableFieldList("sortAvailable", "Add field", "No fields available", 170);
    sortChosen_ = new ChosenFieldList("sortChosen", "Remove field", "No sort fields selected", 170);
    sortChosen_->setShowsHandles(false);
    addChooserColumns(sortLayout, boldLabel("Available Fields:"), sortAvailable_, boldLabel("Sort Order:"), sortChosen_);
    layout->addWidget(sortSection_);
    layout->addStretch(1);

    connect(totalAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addTotal(name.toStdString());
        edited();
    });
    wireChosenList(totalChosen_, this, state_.totals, [this] { edited(); });
    connect(breakAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addBreak(name.toStdString());
        edited();
    });
    // The row is the index into `state_.breaks`, since `refresh` adds the entries in that order.
    // The cast expects a row of zero or more.
    connect(breakChosen_, &ChosenFieldList::removeRequested, this, [this](int row) {
        state_.removeBreakAt(static_cast<std::size_t>(row));
        edited();
    });
    connect(sortAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addSort(name.toStdString());
        edited();
    });
    connect(sortChosen_, &ChosenFieldList::removeRequested, this, [this](int row) {
        state_.removeSortAt(static_cast<std::size_t>(row));
        edited();
    });
    connect(sortChosen_, &ChosenFieldList::moveRequested, this, [this](int from, int slot) {
        state_.moveSort(static_cast<std::size_t>(from), static_cast<std::size_t>(slot));
        edited();
    });
    connect(presort, &QCheckBox::toggled, this, [this](bool on) {
        state_.presort = on;
        edited();
    });
    // Calls `refresh` and not `edited`: the first filling is not a change by the user, so
    // `changed` is not emitted.
    refresh();
}

void RunningTotalsPanel::edited() {
    refresh();
    emit changed(QString::fromStdString(config()));
}

// Rebuilds every list from `state_` without changing it, so it can be called after any edit,
// whichever part was touched.
void RunningTotalsPanel::refresh() {
    using namespace running_totals_panel_detail;
    const auto& numeric = state_.numericFields();
    const auto& all = state_.allFields();
    totalAvailable_->setFields(numeric, [this](const AclField& f) { return !chosen_list::contains(state_.totals, f.name); });
    breakAvailable_->setFields(all, [this](const AclField& f) { return !state_.isBreak(f.name); });
    std::vector<ChosenFieldList::Entry> totals, breaks, sort;
    for (const std::string& name : state_.totals) totals.push_back({fieldWithDecimals(name, numeric), {}});
    for (const std::string& name : state_.breaks) breaks.push_back({fieldWithDecimals(name, all), {}});
    totalChosen_->setEntries(totals);
    breakChosen_->setEntries(breaks);
    // Only the visibility depends on pre-sort. The sort lists are filled below even while hidden,
    // so they are up to date when the box is ticked again.
    sortSection_->setVisible(state_.presort);
    std::vector<AclField> unsorted;
    for (const AclField& field : all)
        if (!chosen_list::contains(state_.sort, field.name)) unsorted.push_back(field);
    sortAvailable_->setFields(unsorted);
    for (const std::string& name : state_.sort) {
        const bool isBreak = state_.isBreak(name);
        // The last value is false for a break field, which has to stay in the sort order. With
        // breaks Vendor and sort Vendor, Date, the Vendor entry gets false and a lock, the Date
        // entry true and no lock.
        ChosenFieldList::Entry entry{QString::fromStdString(name), {}, !isBreak};
        // A function that builds the cell when called, which can be after this loop has ended, so
        // `name` and `isBreak` are captured by value. The direction is looked up at the time of
        // the call.
        entry.control = [this, name, isBreak] {
            auto* cell = new QWidget;
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            const bool up = state_.isAscending(name);
            auto* direction = new QToolButton;
            direction->setObjectName("sortDirection");
            direction->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            direction->setIcon(IconFont::icon(up ? "arrow_upward" : "arrow_downward", Qt::gray, 16));
            direction->setText(up ? "ASC" : "DESC");
            direction->setToolTip(up ? "Ascending \u2014 click to switch to Descending"
                                     : "Descending \u2014 click to switch to Ascending");
            direction->setAutoRaise(true);
            row->addWidget(direction);
            // Queued because `edited` sets the entries anew, which can replace the row holding
            // this very button. The click has then been fully handled before the redraw starts.
            connect(direction, &QToolButton::clicked, this, [this, name] {
                state_.toggleDirection(name);
                edited();
            }, Qt::QueuedConnection);
            if (isBreak) {
                auto* lock = new QLabel;
                lock->setObjectName("breakLock");
                lock->setPixmap(IconFont::icon("lock", Qt::gray, 16).pixmap(16, 16));
                lock->setToolTip("Break fields are always included and cannot be removed from sort order");
                row->addWidget(lock);
            }
            return cell;
        };
        sort.push_back(std::move(entry));
    }
    sortChosen_->setEntries(sort);
}

}  // namespace fernhollow::ui
