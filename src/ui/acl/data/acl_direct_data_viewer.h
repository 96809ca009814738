#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "ui/acl/data/acl_data_view_caches.h"

class QStackedWidget;
class QLabel;

namespace fernhollow::ui {

// The data of one ACL table straight from its data file: it starts (or reuses) the table's load,
// shows progress, then the small table for a file of at most 10 records and the paged table for a
// larger one.
class AclDirectDataViewer : public QWidget {
    Q_OBJECT
public:
    using LoadCallback = std::function<std::shared_ptr<AclTableLoad>(const std::string& tableName)>;
    using SmallTableBuilder = std::function<QWidget*(std::shared_ptr<const AclDataFile> dataFile)>;
    static constexpr int64_t kSmallTableRecords = 10;
    static constexpr const char* kNoData = "No data available";

    AclDirectDataViewer(std::string tableName, std::optional<std::string> aclProjectPath, AclDataViewCaches& caches,
                        LoadCallback load, SmallTableBuilder buildSmallTable, QWidget* parent = nullptr);

    const std::string& tableName() const { return tableName_; }
    // The view shown once the load ended with a result (a SmallDataTable's wrapper or a
    // VirtualDataTable); nullptr before.
    QWidget* dataView() const { return dataView_; }
    // What the view says when there is no data ("" otherwise).
    QString failureText() const;

signals:
    void loadShown();

private:
    void follow(const std::shared_ptr<AclTableLoad>& load);
    void showResult(const AclDataLoadResult& result);

    std::string tableName_;
    std::optional<std::string> aclProjectPath_;
    AclDataViewCaches& caches_;
    SmallTableBuilder buildSmallTable_;
    QStackedWidget* pages_;
    QLabel* failure_;
    QWidget* dataView_ = nullptr;
};

// Starts the load of a table of the project off the UI thread.
std::shared_ptr<AclTableLoad> loadDataFileDirectly(const std::string& tableName,
                                                   const std::optional<std::string>& aclProjectPath);

}  // namespace fernhollow::ui
