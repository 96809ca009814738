#pragma once

#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// Which input fields an export writes, in which order: the "Include all available fields"
// switch and the ordered "Export Fields:" list of the export editors.
class ExportFieldSelection {
public:
    ExportFieldSelection() = default;
    // From a stored field-list segment: empty means all fields; names are split on "," untrimmed.
    static ExportFieldSelection fromSegment(const std::string& segment);

    bool includeAll() const { return includeAll_; }
    // Switching on clears the selection.
    void setIncludeAll(bool on);
    const std::vector<std::string>& selected() const { return selected_; }

    void add(const std::string& name);  // appended unless already selected
    void removeAt(std::size_t position);
    void selectAll(const std::vector<AclField>& inputFields);
    void deselectAll() { selected_.clear(); }
    // The target counts positions before the removal.
    void reorder(std::size_t from, std::size_t to);

    // The input fields not selected, in input order, with their category as type.
    std::vector<AclField> available(const std::vector<AclField>& inputFields) const;
    // The type of the first input field of that name, unchanged, or "Unknown".
    static std::string typeOf(const std::string& name, const std::vector<AclField>& inputFields);
    // The stored segment: empty with include-all on, else the names joined by ",".
    std::string segment() const;

private:
    bool includeAll_ = true;
    std::vector<std::string> selected_;
};

}  // namespace fernhollow
