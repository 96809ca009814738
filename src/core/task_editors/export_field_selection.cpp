/*
 * Keeps either an include-all switch or an ordered list of field names, and converts both to and
 * from one comma-separated segment. The list methods leave the switch alone, and segment() ignores
 * the list while the switch is on. A caller therefore turns the switch off before list changes can
 * show in the stored text.
 */
#include "core/task_editors/export_field_selection.h"

#include <algorithm>

#include "core/acl/acl_field_category.h"
#include "core/utils/config_text.h"

namespace fernhollow {

ExportFieldSelection ExportFieldSelection::fromSegment(const std::string& segment) {
    ExportFieldSelection selection;
    if (!segment.empty()) {
        selection.includeAll_ = false;
        selection.selected_ = config_text::split(segment, ',');
    }
    return selection;
}

void ExportFieldSelection::setIncludeAll(bool on) {
    includeAll_ = on;
    if (on) selected_.clear();
}

void ExportFieldSelection::add(const std::string& name) {
    if (std::find(selected_.begin(), selected_.end(), name) == selected_.end()) selected_.push_back(name);
}

void ExportFieldSelection::removeAt(std::size_t position) {
    if (position < selected_.size()) selected_.erase(selected_.begin() + static_cast<long>(position));
}

void ExportFieldSelection::selectAll(const std::vector<AclField>& inputFields) {
    selected_.clear();
    for (const AclField& field : inputFields) selected_.push_back(field.name);
}

// Moving a in [a,b,c,d] from 0 to 2 lowers the target to 1, since the removal shifts later entries
// left, and gives [b,a,c,d]. A target of 4 ends as 3, the last place.
void ExportFieldSelection::reorder(std::size_t from, std::size_t to) {
    if (from >= selected_.size()) return;
    if (to > from) --to;
    // The check on from has ruled out an empty list, so size() - 1 cannot wrap.
    to = std::min(to, selected_.size() - 1);
    std::string name = selected_[from];
    selected_.erase(selected_.begin() + static_cast<long>(from));
    selected_.insert(selected_.begin() + static_cast<long>(to), std::move(name));
}

std::vector<AclField> ExportFieldSelection::available(const std::vector<AclField>& inputFields) const {
    std::vector<AclField> fields;
    for (const AclField& field : inputFields) {
        if (std::find(selected_.begin(), selected_.end(), field.name) != selected_.end()) continue;
        // The category is set on a copy, so the caller's fields keep their own types.
        AclField copy = field;
        copy.type = normalizeAclFieldCategory(field.type);
        fields.push_back(std::move(copy));
    }
    return fields;
}

std::string ExportFieldSelection::typeOf(const std::string& name, const std::vector<AclField>& inputFields) {
    for (const AclField& field : inputFields) {
        if (field.name == name) return field.type;
    }
    return "Unknown";
}

std::string ExportFieldSelection::segment() const {
    return includeAll_ ? std::string() : config_text::join(selected_, ",");
}

}  // namespace fernhollow
