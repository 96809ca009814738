#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// A stored name (a table, a script) chosen from the names a project offers now. A stored name
// that is no longer offered stays chosen and is shown as missing, so the user sees it and picks
// another one; nothing is replaced behind their back. An empty choice takes the first name.
class StoredChoice {
public:
    StoredChoice() = default;
    StoredChoice(std::string stored, std::vector<std::string> offered);

    const std::vector<std::string>& offered() const { return offered_; }
    const std::string& selected() const { return selected_; }
    // The stored name is not empty and not among the offered names.
    bool selectedIsMissing() const;
    void select(const std::string& name) { selected_ = name; }

private:
    std::string selected_;
    std::vector<std::string> offered_;
};

}  // namespace fernhollow
