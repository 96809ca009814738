#pragma once

#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// What the Total editor changes: the ordered fields to total (stored as names joined by ",")
// and the filter (stored trimmed).
class TotalEditorState {
public:
    // The stored configuration is split on "," untrimmed, empty entries kept.
    TotalEditorState(const std::string& fieldConfig, std::string filter, const std::vector<AclField>& inputs);

    std::vector<std::string> fields;
    std::string filter;
    // The numeric input fields, in input order.
    const std::vector<AclField>& numericFields() const { return numericFields_; }

    void add(const std::string& name);  // appended unless already chosen
    std::string fieldConfig() const;
    std::string trimmedFilter() const;
    // The type of the numeric input field of that name, "Unknown" when there is none.
    std::string typeOf(const std::string& name) const;

private:
    std::vector<AclField> numericFields_;
};

// Keeps only the numeric input fields, in input order (the one numeric test).
std::vector<AclField> numericFieldsOf(const std::vector<AclField>& inputs);

}  // namespace fernhollow
