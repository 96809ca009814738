#pragma once

#include <functional>
#include <vector>

#include <QListWidget>

class QLabel;
class QVBoxLayout;
#include <QString>

#include "core/records/acl_field.h"
#include "core/task_editors/chosen_list.h"

namespace fernhollow::ui {

// A drag's move on a chosen list (the slot counted before the move).
template <class T>
void moveChosenEntry(std::vector<T>& list, int from, int slot) {
    chosen_list::move(list, static_cast<std::size_t>(from), static_cast<std::size_t>(slot));
}

// "<name> (<type>)", as every field chooser shows a field.
QString fieldWithType(const std::string& name, const std::string& type);

// The left column of a field chooser: the fields that can be chosen, each with an add button.
// A fixed-height list that scrolls; `emptyText` in italics when it has no field.
class AvailableFieldList : public QListWidget {
    Q_OBJECT
public:
    AvailableFieldList(const char* objectName, QString addTip, QString emptyText, int height,
                       QWidget* parent = nullptr);
    // `addable` false: the row shows the field without an add button.
    void setFields(const std::vector<AclField>& fields, const std::function<bool(const AclField&)>& addable = {});
    // Adds the field at that row, as its button does.
    void addAt(int row);

signals:
    void addRequested(const QString& name);

private:
    QString addTip_, emptyText_;
    std::vector<AclField> fields_;
};

// The right column: the chosen entries in order, each with a drag handle, its label, an optional
// control of its own and a remove button; a drag reports the old row and the drop slot counted
// before the move. The owner changes its state on the signals and sets the entries again.
class ChosenFieldList : public QListWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        std::function<QWidget*()> control;  // e.g. a date-part drop-down; none: no control
        bool removable = true;
    };
    ChosenFieldList(const char* objectName, QString removeTip, QString emptyText, int height,
                    QWidget* parent = nullptr);
    void setEntries(const std::vector<Entry>& entries);
    // Off: no drag handles and no dragging (a list of at most one entry).
    void setReorderable(bool on) { reorderable_ = on; }
    // Off: rows are dragged as a whole, without a handle icon.
    void setShowsHandles(bool on) { handles_ = on; }
    int entryCount() const { return entries_; }
    void removeAt(int row) { emit removeRequested(row); }
    void moveEntry(int from, int slot) { emit moveRequested(from, slot); }

signals:
    void removeRequested(int row);
    void moveRequested(int from, int slot);

private:
    QString removeTip_, emptyText_;
    int entries_ = 0;
    bool reorderable_ = true;
    bool handles_ = true;
};

// Removes and moves the entries of `list` as the chosen column asks, then runs `refresh`.
template <class T>
void wireChosenList(ChosenFieldList* chosen, QObject* owner, std::vector<T>& list, std::function<void()> refresh) {
    QObject::connect(chosen, &ChosenFieldList::removeRequested, owner, [&list, refresh](int row) {
        if (row >= 0 && row < static_cast<int>(list.size())) list.erase(list.begin() + row);
        refresh();
    });
    QObject::connect(chosen, &ChosenFieldList::moveRequested, owner, [&list, refresh](int from, int slot) {
        moveChosenEntry(list, from, slot);
        refresh();
    });
}

// Two columns under their bold titles, side by side in the given shares of the width.
void addChooserColumns(QVBoxLayout* into, QWidget* leftTitle, QWidget* left, QWidget* rightTitle, QWidget* right,
                       int leftShare = 1, int rightShare = 1);
// One plain entry per name, "<name> (<type>)" with the type of the first input field of that name.
std::vector<ChosenFieldList::Entry> namedEntries(const std::vector<std::string>& names,
                                                 const std::vector<AclField>& inputs);

// Orange text on the form itself (a missing prerequisite).
QLabel* warningText(const QString& text, const char* objectName);
// A bold section title (16 px) between the chooser blocks.
QWidget* sectionTitle(const QString& text);
// An orange note with a warning icon; `objectName` lets tests find it.
QWidget* warningNote(const QString& text, const char* objectName);

}  // namespace fernhollow::ui
