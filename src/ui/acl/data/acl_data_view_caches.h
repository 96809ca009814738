#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/acl_data_viewer/acl_data_file_loader.h"

namespace fernhollow::ui {

// One load of a table's first records: pending until `finish`, then its result.
class AclTableLoad : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return result_.has_value(); }
    const std::optional<AclDataLoadResult>& result() const { return result_; }
    void finish(AclDataLoadResult result);

signals:
    void finished();

private:
    std::optional<AclDataLoadResult> result_;
};

// The page's loads and built views of the direct data view, by table name. A table's entries are
// dropped before it is shown again, and all of them when another ACL project is open.
struct AclDataViewCaches {
    std::map<std::string, std::shared_ptr<AclTableLoad>> loads;
    std::map<std::string, QPointer<QWidget>> views;

    void forget(const std::string& tableName) {
        loads.erase(tableName);
        views.erase(tableName);
    }
    void clear() {
        loads.clear();
        views.clear();
    }
};

}  // namespace fernhollow::ui
