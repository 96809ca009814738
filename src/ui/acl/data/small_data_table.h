#pragma once

#include <memory>

#include <QWidget>

#include "core/acl/acl_data_file.h"

namespace fernhollow::ui {

class AclDataGrid;

// A small data file shown whole: every record it holds, under the fields' headers.
class SmallDataTable : public QWidget {
    Q_OBJECT
public:
    explicit SmallDataTable(std::shared_ptr<const AclDataFile> dataFile, QWidget* parent = nullptr);
    AclDataGrid* grid() const { return grid_; }
    QSize sizeHint() const override { return fullSize_; }

private:
    AclDataGrid* grid_;
    QSize fullSize_;
};

// The small table placed at the top left of the space it is given.
QWidget* buildSmallDataTableWrapper(std::shared_ptr<const AclDataFile> dataFile, QWidget* parent = nullptr);

}  // namespace fernhollow::ui
