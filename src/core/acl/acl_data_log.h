#pragma once

#include <string>
#include <utility>

namespace fernhollow {

// The diagnostic lines of the ACL data file reader and its numeric decoders. They go to the
// console unless the running parse asked for quiet; that choice belongs to the parse on the
// current thread, so a quiet import and a chatty viewer can run side by side.
bool aclFilLogEnabled();
void aclFilLog(const std::string& line);

// Builds the line only when it will be printed: the per-field lines cost more than the decoding.
template <class MakeLine>
void aclFilLogLazy(MakeLine&& makeLine) {
    if (aclFilLogEnabled()) aclFilLog(std::forward<MakeLine>(makeLine)());
}

// Lines that are printed whatever the parse asked for.
void aclFilAlwaysLog(const std::string& line);

// Sets this thread's quiet flag for one parse and puts the previous one back when it ends.
class AclFilLogQuietScope {
public:
    explicit AclFilLogQuietScope(bool quiet);
    ~AclFilLogQuietScope();
    AclFilLogQuietScope(const AclFilLogQuietScope&) = delete;
    AclFilLogQuietScope& operator=(const AclFilLogQuietScope&) = delete;

private:
    bool previous_;
};

}  // namespace fernhollow
