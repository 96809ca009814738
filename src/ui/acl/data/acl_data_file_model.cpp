/*
 * Serves one loaded stretch of an ACL data file to Qt views. setDataFile swaps the file, its
 * offset and the row limit together, and the row, column, cell and header answers are worked out
 * from these on request. Column 0 is the record number and column n shows layout field n - 1;
 * fieldAt does this mapping, and its null result marks the number column. A file without records
 * still shows its layout over placeholder rows.
 */
#include "ui/acl/data/acl_data_file_model.h"

#include <algorithm>

#include <QFont>
#include <QFontDatabase>

#include "core/acl_data_viewer/acl_cell_text.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace cell = acl_cell_text;

AclDataFileModel::AclDataFileModel(CellStyle style, QObject* parent) : QAbstractTableModel(parent), style_(style) {}

void AclDataFileModel::setDataFile(std::shared_ptr<const AclDataFile> file, int64_t firstRecord, int maxRows) {
    // The members change inside a reset, so attached views drop their old indexes and counts;
    // AclDataGrid also sets its column widths again on this signal.
    beginResetModel();
    file_ = std::move(file);
    firstRecord_ = firstRecord;
    // A negative limit counts as 0, which keeps rowCount from going below zero.
    maxRows_ = std::max(0, maxRows);
    endResetModel();
}

// Null for column 0, for a column outside the layout and while no file is set. The pointer leads
// into the held file, so don't keep it across a setDataFile.
const AclField* AclDataFileModel::fieldAt(int column) const {
    if (!file_ || column < 1 || column > static_cast<int>(file_->fields().size())) return nullptr;
    return &file_->fields()[static_cast<size_t>(column - 1)];
}

int AclDataFileModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !file_) return 0;
    // The placeholder rows ignore the row limit. With records the smaller number wins: 250 records
    // and a limit of 99 give 99 rows.
    if (file_->records().empty()) return kPlaceholderRows;
    return std::min(static_cast<int>(file_->records().size()), maxRows_);
}

int AclDataFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !file_ ? 0 : static_cast<int>(file_->fields().size()) + 1;
}

// The record's value of the first layout field of the column's name.
QString AclDataFileModel::cellText(int row, const AclField& field) const {
    // Tested before the records, so a computed column shows its fixed text in the placeholder rows
    // too.
    if (cell::isComputedField(field)) return QString::fromLatin1(cell::kComputedCell);
    // Placeholder rows have no record behind them; without this return the next line would index
    // an empty list.
    if (file_->records().empty()) return {};
    const auto* value = file_->records()[static_cast<size_t>(row)].find(field.name);
    const std::string text = style_ == CellStyle::small ? cell::formatFieldValue(value, field) : cell::plainCellText(value);
    return QString::fromStdString(text);
}

QVariant AclDataFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !file_) return {};
    const bool placeholder = file_->records().empty();
    const auto* field = fieldAt(index.column());
    const bool computed = field && cell::isComputedField(*field);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (!field) {
                // The offset is 0-based and the shown number 1-based: with firstRecord_ 200, row 0
                // shows 201. Placeholders leave the offset out and count from 1.
                const int64_t number = placeholder ? index.row() + 1 : firstRecord_ + index.row() + 1;
                return QString::number(number);
            }
            return cellText(index.row(), *field);
        case Qt::TextAlignmentRole: {
            const bool right = style_ == CellStyle::small && field && !computed && cell::isNumericField(*field);
            return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        case Qt::FontRole: {
            QFont font = Theme::font(TextStyle::bodyMedium);
            // The record number is set in the fixed-width font in both styles, a numeric value
            // only in the small one, where digits line up under each other.
            const bool mono = !field || (style_ == CellStyle::small && !computed && cell::isNumericField(*field));
            if (mono) font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            if (!field && style_ == CellStyle::small) font.setBold(true);
            if (computed) font.setItalic(true);
            return font;
        }
        case Qt::ForegroundRole:
            if (computed) return Theme::instance().color(ColorRole::onSurfaceVariant);
            return {};
        case Qt::BackgroundRole:
            // Rows of odd record numbers are shaded.
            if (index.row() % 2 == 0) {
                QColor shade = Theme::instance().color(ColorRole::surfaceVariant);
                shade.setAlphaF(0.5);
                return shade;
            }
            return {};
        case kComputedRole:
            return computed;
        default:
            return {};
    }
}

QVariant AclDataFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has texts here; the rows are numbered by column 0 instead.
    if (orientation != Qt::Horizontal) return {};
    const auto* field = fieldAt(section);
    switch (role) {
        case Qt::DisplayRole:
            return field ? QString::fromStdString(field->name) : QStringLiteral("Record #");
        case kSubtitleRole:
            return field ? QString::fromStdString(cell::fieldSubtitle(*field)) : QStringLiteral("Number");
        case kComputedRole:
            return field && cell::isComputedField(*field);
        case Qt::TextAlignmentRole: {
            const bool right = field && cell::isNumericField(*field) && style_ == CellStyle::small;
            return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return {};
    }
}

}  // namespace fernhollow::ui
