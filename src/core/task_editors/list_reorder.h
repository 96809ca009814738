#pragma once

#include <cstddef>
#include <vector>

namespace fernhollow {

// Moves the entry at `from` so that it lands before the entry that stood at `to` (a drop
// position between rows, 0..size). Out-of-range positions change nothing.
template <class T>
void moveListEntry(std::vector<T>& list, std::size_t from, std::size_t to) {
    if (from >= list.size() || to > list.size()) return;
    if (to > from) --to;
    T entry = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
}

}  // namespace fernhollow
