/*
 * Completes a pending load, storing the result before finished() is emitted so that connected
 * slots can read it.
 */
#include "ui/acl/data/acl_data_view_caches.h"

namespace fernhollow::ui {

void AclTableLoad::finish(AclDataLoadResult result) {
    result_ = std::move(result);
    emit finished();
}

}  // namespace fernhollow::ui
