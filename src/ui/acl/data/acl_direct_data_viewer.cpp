/*
 * Shows one table's file by way of a shared load. The constructor looks the table up in the caches
 * and calls the load callback if nothing is there; follow() then shows a finished result at once
 * or waits for its signal. showResult() ends on the failure page or on a view that is reused from
 * the cache or chosen by record count. Both caches are keyed by the table name alone, so their
 * entries make sense for one project at a time.
 */
#include "ui/acl/data/acl_direct_data_viewer.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/acl/data/acl_data_states.h"
#include "ui/acl/data/virtual_data_table.h"
#include "ui/worker/background_task.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// These are stack indexes and must match the order in which the constructor adds its pages;
// dataPage stays unfilled until showResult() inserts a view.
enum Page { loadingPage, failurePage, dataPage };

}  // namespace

std::shared_ptr<AclTableLoad> loadDataFileDirectly(const std::string& tableName,
                                                   const std::optional<std::string>& aclProjectPath) {
    auto load = std::make_shared<AclTableLoad>();
    runInBackground<AclDataLoadResult>(
        load.get(), [tableName, aclProjectPath] { return AclDataFileLoader::loadDataFileDirectly(tableName, aclProjectPath); },
        [weak = std::weak_ptr<AclTableLoad>(load)](AclDataLoadResult result) {
            // The weak pointer lets a load die once its last holder drops it; its late result is
            // then discarded.
            if (auto alive = weak.lock()) alive->finish(std::move(result));
        });
    return load;
}

AclDirectDataViewer::AclDirectDataViewer(std::string tableName, std::optional<std::string> aclProjectPath,
                                         AclDataViewCaches& caches, LoadCallback load,
                                         SmallTableBuilder buildSmallTable, QWidget* parent)
    : QWidget(parent), tableName_(std::move(tableName)), aclProjectPath_(std::move(aclProjectPath)), caches_(caches),
      buildSmallTable_(std::move(buildSmallTable)) {
    setObjectName(QStringLiteral("aclDirectDataViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    auto* spinner = new BusySpinner(36, pages_);
    pages_->addWidget(centredState(spinner, new QLabel(QStringLiteral("Loading data..."), pages_), pages_));
    auto* icon = stateGlyph(QStringLiteral("table_chart"), ColorRole::outline, pages_);
    failure_ = new QLabel(pages_);
    failure_->setObjectName(QStringLiteral("aclDataFailure"));
    pages_->addWidget(centredState(icon, failure_, pages_));

    // operator[] creates an empty entry for a new table. A second viewer of the same table follows
    // the same load, whether running, finished or failed.
    auto& cached = caches_.loads[tableName_];
    if (!cached) cached = load(tableName_);
    follow(cached);
}

QString AclDirectDataViewer::failureText() const {
    return pages_->currentIndex() == failurePage ? failure_->text() : QString();
}

void AclDirectDataViewer::follow(const std::shared_ptr<AclTableLoad>& load) {
    if (load->isFinished()) {
        showResult(*load->result());
        return;
    }
    pages_->setCurrentIndex(loadingPage);
    // A strong capture would make the load own itself through its own connection and keep it from
    // being freed.
    connect(load.get(), &AclTableLoad::finished, this, [this, weak = std::weak_ptr<AclTableLoad>(load)] {
        if (auto alive = weak.lock()) showResult(*alive->result());
    });
}

void AclDirectDataViewer::showResult(const AclDataLoadResult& result) {
    if (!result.ok()) {
        QString text = QString::fromLatin1(kNoData);
        if (result.error) text += QStringLiteral("\n\n") + QString::fromStdString(*result.error);
        failure_->setText(text);
        pages_->setCurrentIndex(failurePage);
        emit loadShown();
        return;
    }
    // An entry can exist and still be null, so both are checked before reuse.
    if (auto cached = caches_.views.find(tableName_); cached != caches_.views.end() && cached->second) {
        dataView_ = cached->second;
    } else {
        const AclDataFile& file = *result.dataFile;
        // Ten records give the small table, eleven the paged one, which gets the path and count
        // and reads its records itself.
        if (file.totalRecords() <= kSmallTableRecords) {
            dataView_ = buildSmallTable_(std::make_shared<const AclDataFile>(file));
        } else {
            dataView_ = new VirtualDataTable(result.dataFilePath, aclProjectPath_.value_or(""), tableName_,
                                             file.totalRecords());
        }
        caches_.views[tableName_] = dataView_;
    }
    // A cached view may still sit in another viewer; from here on this stack owns it.
    dataView_->setParent(pages_);
    pages_->insertWidget(dataPage, dataView_);
    pages_->setCurrentWidget(dataView_);
    emit loadShown();
}

}  // namespace fernhollow::ui
