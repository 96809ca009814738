#pragma once

#include <QHeaderView>
#include <QTableView>

#include "ui/acl/data/acl_data_file_model.h"

namespace fernhollow::ui {

// A header section of a data grid: the field name in bold over its type (or "Computed Field"),
// with an information mark on computed fields.
class AclDataHeaderView : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    explicit AclDataHeaderView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The read-only grid both data views show: the record number column, then 150 wide field columns.
// A click on a computed field's header or cell opens the dialog with its formula.
class AclDataGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kFieldColumnWidth = 150;
    static constexpr int kRowHeight = 33;

    // `withSample`: the paged view's formula rules (a sample formula for one known field).
    AclDataGrid(AclDataFileModel* model, bool withSample, QWidget* parent = nullptr);
    AclDataFileModel* dataModel() const { return model_; }
    void setRecordNumberWidth(int width);
    // The width of every column together.
    int contentWidth() const;

signals:
    // A computed field's dialog was opened (tests reach it).
    void computedFieldDialogOpened(QDialog* dialog);

private:
    void applyColumnWidths();
    void openComputed(int column);

    AclDataFileModel* model_;
    bool withSample_;
    int recordNumberWidth_ = 80;
};

// The dialog with a computed field's formula (open(), deleted when closed).
QDialog* showComputedFieldInfo(QWidget* parent, const AclField& field, bool withSample);

}  // namespace fernhollow::ui
