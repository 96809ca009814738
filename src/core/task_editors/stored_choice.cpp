/*
 * Settles the choice once, when built from the stored name; whether it is missing is searched
 * afresh on each call, so later selections count too.
 */
#include "core/task_editors/stored_choice.h"

#include <algorithm>

namespace fernhollow {

StoredChoice::StoredChoice(std::string stored, std::vector<std::string> offered)
    : selected_(std::move(stored)), offered_(std::move(offered)) {
    if (selected_.empty() && !offered_.empty()) selected_ = offered_.front();
}

bool StoredChoice::selectedIsMissing() const {
    return !selected_.empty() && std::find(offered_.begin(), offered_.end(), selected_) == offered_.end();
}

}  // namespace fernhollow
