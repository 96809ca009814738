#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/models/sort_order_config.h"
#include "core/records/acl_field.h"

class QFrame;
class QVBoxLayout;

namespace fernhollow::ui {

// The sort order of a task: "Sort Order:" with one row per entry (a drag handle, the field with its
// type, an ascending or descending drop-down, a bin to remove it), then "Available Fields:", each
// field with its type and the buttons "Add ascending" and "Add descending", offered only while the
// field is not in the sort order (no field is sorted on twice). Dragging an entry's handle onto
// another row moves the entry there. It keeps its own working copy; `changed` carries the new
// configuration text (AMOUNT DESC,VENDOR ASC) after every change.
class SortFieldsPanel : public QWidget {
    Q_OBJECT
public:
    SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent = nullptr);

    static constexpr int kAvailableListHeight = 150;

    // Appends the field; a field already in the sort order is left where it is.
    void add(const std::string& field, const std::string& direction);
    void setDirection(std::size_t entry, const std::string& direction);
    void remove(std::size_t entry);
    // Moves the entry at `from` to the gap before the entry now at `to` (the entry count: the end).
    void move(std::size_t from, std::size_t to);

    const std::vector<SortOrderEntry>& entries() const { return entries_; }
    std::string config() const { return encodeSortOrderConfig(entries_); }

signals:
    void changed(const QString& config);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAvailable();
    void refresh();
    void report();
    bool contains(const std::string& field) const;
    // The gap a drag released at `global` (screen point) falls into: 0 above the first row, the
    // entry count below the last.
    std::size_t gapAt(const QPoint& global) const;
    void showGap(std::optional<std::size_t> gap);

    std::vector<AclField> fields_;
    std::vector<SortOrderEntry> entries_;
    QVBoxLayout* entryRows_;
    QWidget* entryArea_;
    QFrame* gapLine_;
    std::vector<QPointer<QWidget>> rows_;
    // The add buttons of each available field, hidden while the field is sorted on.
    std::multimap<std::string, QPointer<QWidget>> addButtons_;
    std::optional<std::size_t> dragFrom_;
};

}  // namespace fernhollow::ui
