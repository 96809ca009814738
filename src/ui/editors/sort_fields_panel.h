#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/models/sort_order_config.h"
#include "core/records/acl_field.h"

namespace fernhollow::ui {

class FieldPickLists;

// The sort order of a task ("Sort Order:"): the fields, each with an add button while no entry
// sorts on it, and the entries in their order, each turned between ascending and descending,
// moved by its handle or removed. It keeps its own working copy; `changed` carries the new
// configuration text (AMOUNT DESC,VENDOR ASC) after every change.
class SortFieldsPanel : public QWidget {
    Q_OBJECT
public:
    SortFieldsPanel(std::vector<AclField> fields, const QString& config, QWidget* parent = nullptr);

    void add(const std::string& field, const std::string& direction);
    void setDirection(std::size_t entry, const std::string& direction);
    void toggleDirection(std::size_t entry);
    void remove(std::size_t entry);
    // The entry at `from` dropped before the one that stood at `to` (0..count).
    void move(std::size_t from, std::size_t to);

    const std::vector<SortOrderEntry>& entries() const { return entries_; }
    std::string config() const { return encodeSortOrderConfig(entries_); }
    FieldPickLists* lists() const { return lists_; }

signals:
    void changed(const QString& config);

private:
    std::string typeOf(const std::string& name) const;
    void refresh();
    void report();

    std::vector<AclField> fields_;
    std::vector<SortOrderEntry> entries_;
    FieldPickLists* lists_;
};

}  // namespace fernhollow::ui
