#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "core/acl_data_viewer/acl_data_range_reader.h"
#include "core/acl_data_viewer/virtual_data_paging.h"

class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace fernhollow::ui {

class AclDataFileModel;
class AclDataGrid;

// A large data file one screenful at a time: it holds one range of records, read when the user
// pages, steps or releases the slider that stands for the whole file. Nothing else of the file is
// kept; at most one read is in flight.
class VirtualDataTable : public QWidget {
    Q_OBJECT
public:
    VirtualDataTable(std::string dataFilePath, std::string aclProjectPath, std::string tableName, int64_t totalRecords,
                     QWidget* parent = nullptr);

    const VirtualDataPaging& paging() const { return paging_; }
    const AclDataRangeReader& reader() const { return reader_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    AclDataGrid* grid() const { return grid_; }

    // The moves the buttons and the slider make.
    void scrollUp();
    void scrollDown();
    void navigateUp();
    void navigateDown();
    void onSliderChanged(double value);
    void onSliderChangedEnd(double value);

signals:
    // A range read ended (with records, none, or an error).
    void rangeLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Answer {
        std::optional<AclDataFile> file;
        std::optional<std::string> error;
    };
    // False when a read is already pending (the request is dropped).
    bool loadDataRange(VirtualDataPaging::Range range, std::function<void()> after = {});
    void loadInitialData();
    void pageTo(std::optional<VirtualDataPaging::Range> range);
    void stepTo(std::optional<VirtualDataPaging::Range> range);
    QWidget* buildNavigation();
    QWidget* buildFooter();
    void refresh();
    void placeBubble();

    VirtualDataPaging paging_;
    AclDataRangeReader reader_;
    std::shared_ptr<const AclDataFile> current_;
    bool isLoading_ = false;
    bool isDragging_ = false;
    bool hasInitialized_ = false;
    std::optional<QString> errorMessage_;

    QStackedWidget* area_;
    AclDataFileModel* model_;
    AclDataGrid* grid_;
    QLabel* error_;
    QLabel* footer_;
    QLabel* moreMark_;
    QToolButton* previousPage_;
    QToolButton* nextPage_;
    QToolButton* moveUp_;
    QToolButton* moveDown_;
    QSlider* slider_;
    QLabel* bubble_;
    QWidget* navigation_;
};

}  // namespace fernhollow::ui
