/*
 * Moves a row limit from the text of a filter into an ACL FIRST clause: "AMT > 5 FIRSTX:10" gives
 * the condition "AMT > 5" and the clause " FIRST 10".
 */
#include "core/acl_generators/acl_filter.h"

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

AclFilterParts splitFirstRecordsToken(std::string_view filter, FirstRecordsTokenRemoval removal) {
    static const ConfigRegex token("FIRSTX:([^\\s]+)");
    const auto match = token.search(filter);
    if (!match || !match->group(1) || match->group(1)->empty()) return {std::string(filter), ""};
    const std::string whole = *match->group(0);
    std::string rest;
    if (removal == FirstRecordsTokenRemoval::everyOccurrence) {
        // Only copies of the same text go: after "FIRSTX:5", a later "FIRSTX:9" stays in the
        // condition.
        rest = config_text::replaceAll(filter, whole, "");
    } else {
        rest = std::string(filter.substr(0, match->start)) + std::string(filter.substr(match->end));
    }
    return {config_text::trim(rest), " FIRST " + *match->group(1)};
}

}  // namespace fernhollow::acl
