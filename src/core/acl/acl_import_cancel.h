#pragma once

#include <atomic>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// Set by the import dialogs when the user cancels; read by the data file reader between records.
// Once set it stays set.
class AclImportCancelToken {
public:
    bool isCanceled() const { return canceled_.load(std::memory_order_relaxed); }
    void requestCancel() { canceled_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> canceled_{false};
};

// Raised by the reader when it finds its token set; reaches the caller unchanged.
class AclImportCanceledException : public FernhollowException {
public:
    AclImportCanceledException() : FernhollowException("Import canceled by user") {}
};

// Raises AclImportCanceledException when the token is given and set.
inline void throwIfAclImportCanceled(const AclImportCancelToken* token) {
    if (token != nullptr && token->isCanceled()) throw AclImportCanceledException();
}

}  // namespace fernhollow
