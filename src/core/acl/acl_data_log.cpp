/*
 * Writes diagnostics to standard error under a per-thread flag; each scope restores the value it
 * found, so nested scopes must end in reverse order.
 */
#include "core/acl/acl_data_log.h"

#include <iostream>

namespace fernhollow {
namespace {

thread_local bool quiet = false;

}  // namespace

bool aclFilLogEnabled() { return !quiet; }

void aclFilLog(const std::string& line) {
    if (!quiet) std::cerr << line << "\n";
}

void aclFilAlwaysLog(const std::string& line) { std::cerr << line << "\n"; }

AclFilLogQuietScope::AclFilLogQuietScope(bool quietNow) : previous_(quiet) { quiet = quietNow; }

AclFilLogQuietScope::~AclFilLogQuietScope() { quiet = previous_; }

}  // namespace fernhollow
