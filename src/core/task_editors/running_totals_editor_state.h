#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// What the Running Totals editor changes, as "fields:..;break:..;presort:1[;sort:f:asc,..]".
// The sort list always starts with the break fields, which cannot be removed or dragged.
class RunningTotalsEditorState {
public:
    RunningTotalsEditorState(const std::string& config, const std::vector<AclField>& inputs);

    std::vector<std::string> totals;
    std::vector<std::string> breaks;
    std::vector<std::string> sort;
    std::map<std::string, bool> ascending;  // a name without an entry is ascending
    bool presort = true;

    const std::vector<AclField>& numericFields() const { return numericFields_; }
    const std::vector<AclField>& allFields() const { return allFields_; }

    void addTotal(const std::string& name);
    void addBreak(const std::string& name);
    void removeBreakAt(std::size_t position);
    void addSort(const std::string& name);
    void removeSortAt(std::size_t position);  // break rows stay
    void toggleDirection(const std::string& name);
    void moveSort(std::size_t from, std::size_t slot);  // never across the break rows
    bool isAscending(const std::string& name) const;
    bool isBreak(const std::string& name) const;
    std::string generate() const;

private:
    void syncSortWithBreaks();
    std::vector<AclField> numericFields_;
    std::vector<AclField> allFields_;
};

// The Sequence configuration "<fields>|true|<limit>" or "<fields>|false".
class SequenceEditorState {
public:
    SequenceEditorState() = default;
    // Reads the stored text and keeps only names of numeric input fields, counting the rest.
    static SequenceEditorState read(const std::string& config, const std::vector<AclField>& inputs);

    std::vector<std::string> fields;
    bool limitOn = true;
    std::string limitText = "100";
    int removedCount = 0;

    std::string generate() const;
    // The numeric input fields that are not selected.
    std::vector<AclField> available(const std::vector<AclField>& inputs) const;
};

}  // namespace fernhollow
