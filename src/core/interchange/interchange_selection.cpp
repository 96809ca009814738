/*
 * Tracks the picks in two structures: a vector holding the items in display order and a map from
 * item key to flag. The queries by kind walk the vector and look up each flag, so a flag whose key
 * was not added has no effect on them.
 */
#include "core/interchange/interchange_selection.h"

namespace fernhollow {

void InterchangeSelection::add(const std::string& kind, const std::string& name) {
    items_.emplace_back(kind, name);
    selected_[key(kind, name)] = true;
}

void InterchangeSelection::toggleItem(const std::string& itemKey) { selected_[itemKey] = !isSelected(itemKey); }

void InterchangeSelection::toggleAll(const std::string& kind) {
    // Decided before the loop, because check() reads the flags the loop changes. With 2 of 3 items
    // selected it gives some, so the third becomes selected too.
    const bool select = check(kind) != Check::all;
    for (const auto& [k, name] : items_) {
        if (k == kind) selected_[key(k, name)] = select;
    }
}

bool InterchangeSelection::isSelected(const std::string& itemKey) const {
    const auto found = selected_.find(itemKey);
    return found != selected_.end() && found->second;
}

InterchangeSelection::Check InterchangeSelection::check(const std::string& kind) const {
    int total = 0;
    int chosen = 0;
    for (const auto& [k, name] : items_) {
        if (k != kind) continue;
        ++total;
        if (isSelected(key(k, name))) ++chosen;
    }
    // A kind without items gives none, not all.
    if (total > 0 && chosen == total) return Check::all;
    return chosen > 0 ? Check::some : Check::none;
}

std::vector<std::string> InterchangeSelection::selected(const std::string& kind) const {
    std::vector<std::string> names;
    for (const auto& [k, name] : items_) {
        if (k == kind && isSelected(key(k, name))) names.push_back(name);
    }
    return names;
}

bool InterchangeSelection::anySelected() const {
    for (const auto& [k, name] : items_) {
        if (isSelected(key(k, name))) return true;
    }
    return false;
}

}  // namespace fernhollow
