#pragma once

#include <map>
#include <string>
#include <vector>

namespace fernhollow {

// What the export and import dialogs let the user pick: items keyed "<kind>:<name>" ("table",
// "script", "flow", "visualization"), each entered selected, in the order they are shown.
class InterchangeSelection {
public:
    enum class Check { none, some, all };

    static std::string key(const std::string& kind, const std::string& name) { return kind + ":" + name; }

    void add(const std::string& kind, const std::string& name);
    // Flips one item; a key never added counts as unselected.
    void toggleItem(const std::string& key);
    // All of the kind cleared when all are selected, else all selected.
    void toggleAll(const std::string& kind);

    bool isSelected(const std::string& key) const;
    Check check(const std::string& kind) const;
    // The selected names of the kind, in the order they were added.
    std::vector<std::string> selected(const std::string& kind) const;
    bool anySelected() const;

private:
    std::vector<std::pair<std::string, std::string>> items_;  // kind, name
    std::map<std::string, bool> selected_;
};

}  // namespace fernhollow
