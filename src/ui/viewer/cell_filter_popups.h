#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QString>

#include "core/table_viewer/table_viewer_filter.h"
#include "core/table_viewer/table_viewer_state.h"

class QWidget;

namespace fernhollow::ui {

class AnchoredPopup;

// The two choices of a cell filter, as cards at the clicked point of the viewer's window. "Cancel",
// Escape or a press outside the card give nothing.

// "Existing filter": add to the active filter or replace it (288 x 200).
AnchoredPopup* showExistingFilterPopup(QWidget* context, const QPoint& anchor,
                                       std::function<void(std::optional<TableViewerState::MergeAnswer>)> done);

// The operators of the column's category, then "Is NULL" and "Is not NULL" (248 wide; 230, 360 or
// 280 high for text, number and date columns).
AnchoredPopup* showFilterOperatorPopup(QWidget* context, const QPoint& anchor, const QString& columnName,
                                       TableViewerColumnCategory category,
                                       std::function<void(std::optional<TableViewerFilterOperator>)> done);

}  // namespace fernhollow::ui
