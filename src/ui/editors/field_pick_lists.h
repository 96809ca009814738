#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedLayout;

namespace fernhollow::ui {

// Two boxes side by side: the fields that can be chosen, each with a green add button, and the
// chosen entries in their order, each with a drag handle, an optional toggle button and a red
// remove button. The widget holds no choice of its own: it reports clicks and moves, and the
// owner changes its state and hands the new rows back through setRows.
class FieldPickLists : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString availableTitle = "Available Fields:";
        QString chosenTitle;
        QString emptyAvailable = "No fields available";
        QString emptyChosen;
        QString addTooltip;
        QString removeTooltip;
        bool bulkButtons = false;  // "Select All" over the available box, "Deselect All" over the chosen one
        int height = 180;
    };
    struct AvailableRow {
        QString name;
        QString type;
        bool addable = true;
    };
    struct ChosenRow {
        QString name;
        QString type;
        QString toggleIcon;  // empty: no toggle button
        QString toggleTooltip;
    };

    explicit FieldPickLists(Options options, QWidget* parent = nullptr);
    void setRows(const std::vector<AvailableRow>& available, const std::vector<ChosenRow>& chosen);

    QListWidget* availableList() const { return available_; }
    QListWidget* chosenList() const { return chosen_; }

signals:
    void addClicked(int availableRow);
    void removeClicked(int chosenRow);
    void toggleClicked(int chosenRow);
    // A chosen entry dropped before the entry that stood at `to` (0..count).
    void moved(int from, int to);
    void selectAllClicked();
    void deselectAllClicked();

private:
    QWidget* box(const QString& title, QListWidget* list, QLabel* empty, QPushButton* bulk, QStackedLayout*& stack);
    QSize buttonSize() const;
    // Clicks are reported after the click has returned: the owner rebuilds the rows.
    void later(std::function<void()> emitter);

    Options options_;
    QListWidget* available_;
    QListWidget* chosen_;
    QLabel* emptyAvailable_;
    QLabel* emptyChosen_;
    QStackedLayout* availableStack_ = nullptr;
    QStackedLayout* chosenStack_ = nullptr;
};

}  // namespace fernhollow::ui
