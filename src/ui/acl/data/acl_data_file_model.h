#pragma once

#include <cstdint>
#include <memory>

#include <QAbstractTableModel>

#include "core/acl/acl_data_file.h"

namespace fernhollow::ui {

// The rows of an ACL data file as a table: a record number column, then one column per layout
// field. It holds what it is given (the first records, or one window of a paged file); with no
// records it shows five empty rows numbered 1 to 5.
class AclDataFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Small: numbers with their decimals, right-aligned; plain: each value's own form, left-aligned.
    enum class CellStyle { small, plain };
    static constexpr int kPlaceholderRows = 5;
    static constexpr int kMaxSmallRows = 99;
    // Role of a header section's subtitle ("Character (10)", "Computed Field").
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kComputedRole = Qt::UserRole + 2;

    explicit AclDataFileModel(CellStyle style, QObject* parent = nullptr);

    // `firstRecord` is the 0-based index of the data file's first record in the whole file;
    // at most `maxRows` of its records are shown.
    void setDataFile(std::shared_ptr<const AclDataFile> file, int64_t firstRecord, int maxRows);
    const AclDataFile* dataFile() const { return file_.get(); }
    // The field of a column, or nullptr for the record number column.
    const AclField* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cellText(int row, const AclField& field) const;

    CellStyle style_;
    std::shared_ptr<const AclDataFile> file_;
    int64_t firstRecord_ = 0;
    int maxRows_ = kMaxSmallRows;
};

}  // namespace fernhollow::ui
