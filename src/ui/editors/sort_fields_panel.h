#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/models/sort_order_config.h"
#include "core/records/acl_field.h"

class QVBoxLayout;

namespace fernhollow::ui {

// The sort order of a task: "Sort Order:" with one row per entry (the field, an ascending or
// descending drop-down, a bin to remove it), then "Available Fields:", each field with its type
// and the buttons "Add ascending" and "Add descending" (a field may be added more than once). It
// keeps its own working copy; `changed` carries the new configuration text (AMOUNT DESC,VENDOR ASC)
// after every change.
class SortFieldsPanel : public QWidget {
    Q_OBJECT
public:
    SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent = nullptr);

    static constexpr int kAvailableListHeight = 150;

    void add(const std::string& field, const std::string& direction);
    void setDirection(std::size_t entry, const std::string& direction);
    void remove(std::size_t entry);

    const std::vector<SortOrderEntry>& entries() const { return entries_; }
    std::string config() const { return encodeSortOrderConfig(entries_); }

signals:
    void changed(const QString& config);

private:
    QWidget* buildAvailable();
    void refresh();
    void report();

    std::vector<AclField> fields_;
    std::vector<SortOrderEntry> entries_;
    QVBoxLayout* entryRows_;
};

}  // namespace fernhollow::ui
