/*
 * Shows a small file in one grid whose full size is worked out once, in the constructor, from its
 * columns and rows. That size is both the hint and the maximum, so the table can shrink and scroll
 * but does not stretch past its content.
 */
#include "ui/acl/data/small_data_table.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/acl/data/acl_data_grid.h"

namespace fernhollow::ui {

SmallDataTable::SmallDataTable(std::shared_ptr<const AclDataFile> dataFile, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("smallDataTable"));
    auto* model = new AclDataFileModel(AclDataFileModel::CellStyle::small, this);
    model->setDataFile(std::move(dataFile), 0, AclDataFileModel::kMaxSmallRows);
    grid_ = new AclDataGrid(model, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    // As wide and as high as its rows need; the body scrolls when the space is smaller.
    const int frame = 2 * grid_->frameWidth();
    const int width = grid_->contentWidth() + frame;
    // The row count feeds the height, so the model must have its data file by now. Room for a
    // horizontal scroll bar is included whether or not one shows.
    const int height = AclDataHeaderView::kHeight + model->rowCount() * AclDataGrid::kRowHeight + frame +
                       grid_->horizontalScrollBar()->sizeHint().height();
    fullSize_ = QSize(width, height);
    setMaximumSize(fullSize_);
}

QWidget* buildSmallDataTableWrapper(std::shared_ptr<const AclDataFile> dataFile, QWidget* parent) {
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("smallDataTableWrapper"));
    auto* column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SmallDataTable(std::move(dataFile), wrapper), 1, Qt::AlignTop | Qt::AlignLeft);
    return wrapper;
}

}  // namespace fernhollow::ui
