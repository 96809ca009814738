#include "core/sql_generators/task_filter.h"

#include "core/sql_generators/generator_text.h"
#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/qx_fetch_sql.h"

namespace fernhollow {

namespace {

constexpr const char* kFirstRecords = "FIRSTX:";

TaskFilter finish(const std::string& rest, std::string limit) {
    TaskFilter result;
    result.limitCount = std::move(limit);
    result.hasFetch = QxFetchRewrite::containsFetch(rest);
    result.condition = QxFetchSql::convertFilterToSql(rest);
    return result;
}

}  // namespace

TaskFilter parseExtractFilter(const std::string& filter) {
    if (filter.empty()) return {};
    std::string rest = filter;
    std::string limit;
    const std::size_t at = filter.find(kFirstRecords);
    if (at != std::string::npos) {
        std::size_t end = at + 7;
        while (end < filter.size() && !gentext::isBlankChar(filter[end])) ++end;
        if (end > at + 7) {
            limit = filter.substr(at + 7, end - at - 7);
            rest = filter.substr(0, at) + filter.substr(end);
        }
    }
    return finish(gentext::trim(rest), limit);
}

TaskFilter parseCountingFilter(const std::string& filter) {
    if (filter.empty()) return {};
    std::string rest;
    std::string limit;
    std::size_t i = 0;
    while (i < filter.size()) {
        const std::size_t at = filter.find(kFirstRecords, i);
        if (at == std::string::npos) {
            rest.append(filter, i, std::string::npos);
            break;
        }
        std::size_t end = at + 7;
        while (end < filter.size() && filter[end] >= '0' && filter[end] <= '9') ++end;
        if (end == at + 7) {  // not followed by digits: stays in the condition
            rest.append(filter, i, end - i);
        } else {
            rest.append(filter, i, at - i);
            if (limit.empty()) limit = filter.substr(at + 7, end - at - 7);
        }
        i = end;
    }
    return finish(gentext::trim(rest), limit);
}

}  // namespace fernhollow
