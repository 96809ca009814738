#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/task_editors/list_reorder.h"

namespace fernhollow::chosen_list {

// Moves an entry of a chosen-field list the way a drag does: the slot counts positions in the
// list before the move (0 before the first entry, size() after the last).
template <class T>
void move(std::vector<T>& list, std::size_t from, std::size_t slot) {
    moveListEntry(list, from, slot);
}

template <class T>
void removeAt(std::vector<T>& list, std::size_t position) {
    if (position < list.size()) list.erase(list.begin() + static_cast<long>(position));
}

inline bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The type of the first input field of exactly that name; `fallback` when none has it.
inline std::string typeOf(const std::string& name, const std::vector<AclField>& fields,
                          const std::string& fallback = "") {
    for (const AclField& field : fields)
        if (field.name == name) return field.type;
    return fallback;
}

}  // namespace fernhollow::chosen_list
