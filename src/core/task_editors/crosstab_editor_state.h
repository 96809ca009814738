#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/crosstab_config.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// What the Crosstab editor changes: the row fields, the one column field and the values,
// written by CrosstabConfig (with methods in the own mode, names only in ACL mode).
class CrosstabEditorState {
public:
    CrosstabEditorState(const std::string& config, bool nativeMode);

    std::vector<std::string> rows;
    std::optional<std::string> column;
    std::vector<CrosstabAggSpec> values;

    std::string build() const;
    std::vector<AclField> availableForRowsAndColumn(const std::vector<AclField>& inputs) const;
    // Own mode: a field may be aggregated more than once; ACL mode: numeric fields not yet used.
    std::vector<AclField> availableForValues(const std::vector<AclField>& inputs) const;
    // Sum for a number (own mode: concat for anything else), separator ",".
    void addValue(const std::string& field, const std::vector<AclField>& inputs);
    bool nativeMode() const { return native_; }
    static const std::vector<std::pair<CrosstabAggMethod, std::string>>& methodChoices();

private:
    bool isUsedOutsideValues(const std::string& name) const;
    bool native_;
};

}  // namespace fernhollow
