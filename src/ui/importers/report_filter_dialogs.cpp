/*
 * Lists, adds, edits and deletes the reader's line filters, for the whole report or for one line
 * type. Filters are addressed by their index in the controller's full list, so a list showing one
 * section still uses full-list indices. The list dialog registers a listener with the controller
 * and rebuilds its entries from it, which gives the buttons fresh indices after a change. The
 * dialogs are opened without blocking, so their handlers hold copies and pointers, and the
 * controller must outlive them. Only the delete confirmations wait for an answer.
 */
#include "ui/importers/report_filter_dialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace report_filter_dialogs_detail {

QString filterTypeLabel(LineType type) { return q(lineTypeName(type)).toUpper(); }

// The kinds offered for a new filter; the edit dialog adds a loaded filter's own kind when it is
// not among these.
constexpr MatchType kFilterDialogMatches[] = {MatchType::exact, MatchType::blank, MatchType::notBlank,
                                              MatchType::numeric, MatchType::text};

// The dialog deletes itself when closed, so callers must not keep the pointer beyond that. The
// layout comes back through the last argument for the caller to fill.
QDialog* newFilterDialog(QWidget* parent, const QString& title, const char* objectName, int width, QVBoxLayout** layout) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(width);
    *layout = new QVBoxLayout(dialog);
    return dialog;
}

// Returns positions in the controller's full list, in ascending order. confirmSectionClear()
// relies on that order, and removing a filter makes the result stale.
std::vector<int> sectionFilterIndices(const ReportReaderController& controller, LineType type) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(controller.filters().size()); ++i) {
        if (controller.filters()[static_cast<std::size_t>(i)].lineType == type) out.push_back(i);
    }
    return out;
}

// ", which takes these fields along": the fields of a section that go with its last filter.
QString fieldsTakenAlong(const ReportReaderController& controller, LineType type) {
    // Returns an empty text when the section has no fields, which callers use to leave the
    // sentence out. Otherwise it starts with a space because it continues "delete": two fields
    // give " 2 fields of this type:", the bulleted names and the closing warning.
    QStringList names;
    for (const PrintReportFieldDefinition& field : controller.fields()) {
        if (field.rowType == type) names << "• " + q(field.name);
    }
    if (names.isEmpty()) return {};
    return QStringLiteral(" %1 field%2 of this type:\n").arg(names.size()).arg(names.size() == 1 ? "" : "s") +
           names.join('\n') + "\n\nThis action cannot be undone.";
}

// A question with Cancel and a destructive button; true when the user chose the latter.
bool confirmFilterDeletion(QWidget* parent, const QString& title, const QString& text, const QString& action) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setObjectName("reportFilterConfirm");
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(action, QMessageBox::DestructiveRole);
    remove->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; padding: 4px 12px; }"));
    box.exec();
    // Compared with the button itself, so Cancel, Escape or closing the box all count as no.
    return box.clickedButton() == remove;
}

// Deletes one filter after a question. The fields are mentioned only when this is the section's
// last filter, since they go with that one; with two or more left the question stays short.
void confirmFilterDelete(QWidget* parent, ReportReaderController& controller, int index, LineType section) {
    const bool last = sectionFilterIndices(controller, section).size() == 1;
    QString text = QStringLiteral("Are you sure you want to delete this filter?");
    if (last) {
        const QString fields = fieldsTakenAlong(controller, section);
        text += "\n\nThis is the last filter for " + filterTypeLabel(section) + ".";
        if (!fields.isEmpty()) text += " Deleting it will also delete" + fields;
    }
    if (confirmFilterDeletion(parent, QStringLiteral("Delete Filter"), text, QStringLiteral("Delete"))) {
        controller.removeFilter(index);
    }
}

// True when the dialog should close: every filter of the section is gone.
bool confirmSectionClear(QWidget* parent, ReportReaderController& controller, LineType section) {
    const QString label = filterTypeLabel(section);
    QString text = "Are you sure you want to delete all filters for " + label + "?";
    const QString fields = fieldsTakenAlong(controller, section);
    if (!fields.isEmpty()) text += "\n\nThis will also delete" + fields;
    if (!confirmFilterDeletion(parent, "Delete All " + label + " Filters", text, QStringLiteral("Delete All"))) return false;
    // Collected after the question is answered, so the list is current. With filters 0, 2 and 5
    // the order is 5, 2, 0; removing 0 first would move the other two to 1 and 4.
    const std::vector<int> indices = sectionFilterIndices(controller, section);
    // Highest first, so the lower indices stay valid.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) controller.removeFilter(*it);
    return true;
}

}  // namespace report_filter_dialogs_detail

// Describes the first filter of the section and, if there are more, how many there are. One filter
// reads like 'Filter: Position 5: "TOTAL"', three like '3 filters · Position 5: "TOTAL"'.
QString reportFilterSummary(const ReportReaderController& controller, LineType type) {
    const std::vector<int> indices = report_filter_dialogs_detail::sectionFilterIndices(controller, type);
    if (indices.empty()) return QStringLiteral("No line filter defined");
    const LineFilter& first = controller.filters()[static_cast<std::size_t>(indices.front())];
    QString literal = q(first.literal);
    // A literal of 24 characters is shown whole; one of 25 or more becomes its first 21 and an
    // ellipsis, 22 in all.
    if (literal.size() > 24) literal = literal.left(21) + QStringLiteral("…");
    // Only an exact filter matches its literal; the others test a span as wide as it.
    QString shown = QStringLiteral("Position %1: \"").arg(first.column) + literal + "\"";
    if (first.matchType != MatchType::exact) shown += QStringLiteral(" (%1)").arg(matchTypeName(first.matchType));
    return indices.size() == 1 ? "Filter: " + shown : QStringLiteral("%1 filters · ").arg(indices.size()) + shown;
}

// Without a section the dialog lists all filters, and deletes and clears without asking. With one
// it shows that type alone, asks before removing anything, and has the edit dialog explain refused
// input.
void showReportFiltersDialog(QWidget* parent, ReportReaderController& controller, const QFont& mono,
                             std::optional<LineType> section) {
    using namespace report_filter_dialogs_detail;
    const QString label = section ? filterTypeLabel(*section) : QString();
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = newFilterDialog(parent, section ? label + " Filters" : QStringLiteral("Line Filters"),
                                      section ? "reportSectionFilterDialog" : "reportFilterDialog", section ? 500 : 560,
                                      &layout);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(section ? "Filters that identify lines as " + label
                                      : QStringLiteral("Filters automatically tag lines based on patterns")),
                   1);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName("reportFilterApply");
    auto* add = new QPushButton(QStringLiteral("Add Filter"));
    add->setObjectName("reportFilterAdd");
    top->addWidget(apply);
    top->addWidget(add);
    layout->addLayout(top);
    auto* applied = new QLabel(QStringLiteral("Filters applied"));
    applied->setObjectName("reportFiltersApplied");
    applied->hide();
    layout->addWidget(applied);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("reportFilterList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const QWidget* owner = parent ? parent->window() : nullptr;
    // A window 900 high allows 450 and one 200 high gets the floor of 160; without a parent the
    // limit is 400.
    const int listHeight = std::max(160, owner ? owner->height() / 2 : 400);  // at most half the window
    scroll->setMaximumHeight(listHeight);
    layout->addWidget(scroll);
    auto* empty = new QLabel(section ? "<i>No filters defined for " + label +
                                           ". Add a filter to automatically tag lines as " + label + ".</i>"
                                     : QStringLiteral("<i>No filters defined. Add a filter to automatically tag lines.</i>"));
    empty->setObjectName("reportNoFilters");
    layout->addWidget(empty);
    auto* row = new QHBoxLayout;
    auto* clear = new QPushButton(section ? "Clear All " + label + " Filters" : QStringLiteral("Clear All"));
    clear->setObjectName("reportFilterClear");
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName("reportFilterClose");
    row->addWidget(clear);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    // Handlers capture this pointer by value. Capturing the reference by value would copy the
    // whole controller, and their changes would go to the copy.
    ReportReaderController* reader = &controller;
    // Rebuilds the whole list instead of patching it, because the edit and delete handlers hold an
    // index that shifts when an earlier filter is removed. The font is captured as a copy, as fill
    // also runs after this function has returned.
    const auto fill = [reader, dialog, scroll, empty, clear, mono, section, listHeight] {
        auto* entries = new QWidget;
        auto* list = new QVBoxLayout(entries);
        list->setContentsMargins(0, 0, 0, 0);
        const std::vector<LineFilter>& filters = reader->filters();
        bool any = false;
        for (int i = 0; i < static_cast<int>(filters.size()); ++i) {
            const LineFilter& filter = filters[static_cast<std::size_t>(i)];
            // Skipping keeps i as the index in the full list: a section owning filters 1 and 3
            // gets reportFilterEntry1 and reportFilterEntry3, and their buttons act on those
            // numbers.
            if (section && filter.lineType != *section) continue;
            any = true;
            auto* entry = new QFrame;
            entry->setObjectName(QStringLiteral("reportFilterEntry%1").arg(i));
            entry->setFrameShape(QFrame::StyledPanel);
            auto* line = new QHBoxLayout(entry);
            auto* texts = new QVBoxLayout;
            texts->addWidget(new QLabel("<b>Tag as " + filterTypeLabel(filter.lineType) + "</b>"));
            // The literal is joined on after arg() has run, so a "%1" inside it is shown as it is
            // and not replaced.
            auto* where = new QLabel(QStringLiteral("Position %1: \"").arg(filter.column) + q(filter.literal) + "\" (" +
                                     matchTypeName(filter.matchType) + ")");
            where->setFont(mono);
            where->setTextFormat(Qt::PlainText);
            texts->addWidget(where);
            line->addLayout(texts, 1);
            auto* edit = new QPushButton(QStringLiteral("Edit"));
            edit->setObjectName(QStringLiteral("reportFilterEdit%1").arg(i));
            auto* remove = new QPushButton(QStringLiteral("Delete"));
            remove->setObjectName(QStringLiteral("reportFilterDelete%1").arg(i));
            line->addWidget(edit);
            line->addWidget(remove);
            QObject::connect(edit, &QPushButton::clicked, dialog, [reader, dialog, i, section, type = filter.lineType] {
                showReportFilterEditDialog(dialog, *reader, i, type, section.has_value());
            });
            // Only a section's dialog asks first.
            QObject::connect(remove, &QPushButton::clicked, dialog, [reader, dialog, i, section] {
                if (section) {
                    confirmFilterDelete(dialog, *reader, i, *section);
                } else {
                    reader->removeFilter(i);
                }
            });
            list->addWidget(entry);
        }
        list->addStretch();
        // The old entries go later: a click on one of their buttons may be what changed the list.
        if (QWidget* old = scroll->takeWidget()) old->deleteLater();
        scroll->setWidget(entries);
        // Every entry shows until the list reaches its height; then it scrolls.
        scroll->setMinimumHeight(std::min(listHeight, entries->sizeHint().height()));
        scroll->setVisible(any);
        // The empty-list text takes the place of the list, and there is nothing to clear while it
        // shows.
        empty->setVisible(!any);
        clear->setVisible(any);
        // Lets the dialog grow or shrink with the new list.
        dialog->adjustSize();
    };
    // Called once by hand for the first content; later calls come through the listener.
    fill();
    const int listener = controller.addListener(fill);
    // fill holds pointers to this dialog's widgets, so it has to be unregistered when the dialog
    // finishes and before its deletion leaves them dangling.
    QObject::connect(dialog, &QDialog::finished, dialog, [reader, listener] { reader->removeListener(listener); });
    QObject::connect(apply, &QPushButton::clicked, dialog, [reader, applied] {
        reader->applyFilters();
        applied->show();
        // The label is the timer's receiver, so if the dialog is closed within the second, the
        // pending hide is dropped with it.
        QTimer::singleShot(1000, applied, &QWidget::hide);
    });
    QObject::connect(add, &QPushButton::clicked, dialog, [reader, dialog, section] {
        // No index means a new filter. It starts as the section's type, or as data when all
        // filters are listed.
        showReportFilterEditDialog(dialog, *reader, std::nullopt, section.value_or(LineType::data), section.has_value());
    });
    QObject::connect(clear, &QPushButton::clicked, dialog, [reader, dialog, section] {
        if (!section) {
            reader->clearFilters();
        } else if (confirmSectionClear(dialog, *reader, *section)) {
            // Closes only after the user agreed and the section's filters were removed; after
            // Cancel the list stays open.
            dialog->accept();
        }
    });
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Returns at once while the dialog stays up, so nothing above may capture a local of this
    // function by reference.
    dialog->open();
}

// Edits the filter at index, or adds one when there is none. presetType matters only when adding,
// as an existing filter brings its own type. The controller is not changed until the input has
// passed the checks in the save handler.
void showReportFilterEditDialog(QWidget* parent, ReportReaderController& controller, std::optional<int> index,
                                LineType presetType, bool explainRefusal) {
    using namespace report_filter_dialogs_detail;
    const std::vector<LineFilter>& filters = controller.filters();
    // An index that no longer fits the list opens no dialog.
    if (index && (*index < 0 || *index >= static_cast<int>(filters.size()))) return;
    // A copy, so the widgets are filled from values that do not depend on the controller's list.
    LineFilter preset = index ? filters[static_cast<std::size_t>(*index)] : LineFilter{};
    if (!index) preset.lineType = presetType;
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = newFilterDialog(parent, index ? QStringLiteral("Edit Filter") : QStringLiteral("Add Filter"),
                                      "reportFilterEditDialog", 400, &layout);
    auto* form = new QFormLayout;
    auto* lineType = new QComboBox;
    lineType->setObjectName("reportFilterLineType");
    for (LineType type : {LineType::header, LineType::data, LineType::footer}) {
        lineType->addItem(filterTypeLabel(type), static_cast<int>(type));
    }
    // findData() gives -1 for a type that is not offered; max() turns that into the first entry.
    lineType->setCurrentIndex(std::max(0, lineType->findData(static_cast<int>(preset.lineType))));
    form->addRow(QStringLiteral("Tag as"), lineType);
    // Empty when adding: the 0 shown there is just a placeholder, and a position must be typed
    // before the filter is accepted.
    auto* position = new QLineEdit(index ? QString::number(preset.column) : QString());
    position->setObjectName("reportFilterPosition");
    position->setPlaceholderText(QStringLiteral("0"));
    form->addRow(QStringLiteral("Position (0-based)"), position);
    auto* pattern = new QLineEdit(index ? q(preset.literal) : QString());
    pattern->setObjectName("reportFilterPattern");
    pattern->setPlaceholderText(QStringLiteral("Enter characters to match"));
    form->addRow(QStringLiteral("Pattern"), pattern);
    auto* match = new QComboBox;
    match->setObjectName("reportFilterMatchType");
    for (MatchType offered : kFilterDialogMatches) match->addItem(matchTypeName(offered), static_cast<int>(offered));
    // A loaded definition's kind that is not offered stays chosen until the user picks another.
    if (match->findData(static_cast<int>(preset.matchType)) < 0) {
        match->addItem(matchTypeName(preset.matchType), static_cast<int>(preset.matchType));
    }
    // Always finds an entry, because the step above adds the preset's kind when it is missing.
    match->setCurrentIndex(match->findData(static_cast<int>(preset.matchType)));
    form->addRow(QStringLiteral("Match Type"), match);
    layout->addLayout(form);
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("reportDialogCancel");
    // ActionRole keeps the button box from emitting accepted, so the dialog closes only when the
    // handler below calls accept().
    QPushButton* save = box->addButton(index ? QStringLiteral("Save") : QStringLiteral("Add"), QDialogButtonBox::ActionRole);
    save->setObjectName("reportDialogSave");
    save->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    ReportReaderController* reader = &controller;
    QObject::connect(save, &QPushButton::clicked, dialog, [=] {
        bool whole = false;
        // whole turns false for an empty field or for "12x", while " 12 " is trimmed and read as
        // 12.
        const int column = position->text().trimmed().toInt(&whole);
        const std::string literal = config_text::trim(pattern->text().toStdString());
        // A filter's column is never negative; the dialog stays open for correction.
        if (!whole || column < 0 || literal.empty()) {
            // The dialog stays open either way; without this flag it does so without a message.
            if (explainRefusal) {
                MessageBar::show(dialog, QStringLiteral("Position must be a number and pattern cannot be empty"),
                                 MessageBar::Kind::warning);
            }
            return;
        }
        // The combo boxes carry the enum values as item data, so the casts turn back the numbers
        // stored when the entries were added.
        const LineFilter filter{static_cast<LineType>(lineType->currentData().toInt()), column, literal,
                                static_cast<MatchType>(match->currentData().toInt())};
        if (index) {
            reader->updateFilter(*index, filter);
        } else {
            reader->addFilter(filter);
        }
        // Reached only after the filter was stored, and last because closing also schedules the
        // dialog's deletion.
        dialog->accept();
    });
    // Once open, the focus goes to the pattern when editing and to the position, the first empty
    // field, when adding.
    dialog->open();
    (index ? pattern : position)->setFocus();
}

}  // namespace fernhollow::ui
