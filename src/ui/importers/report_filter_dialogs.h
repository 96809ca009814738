#pragma once

#include <optional>

#include <QString>

#include "core/print_report/report_reader_controller.h"

class QFont;
class QWidget;

namespace fernhollow::ui {

// The line filters of a report, listed for every line type (the text pane's list) or for one
// section (a banner's list, which says why it refuses input and asks before deleting).
void showReportFiltersDialog(QWidget* parent, ReportReaderController& controller, const QFont& mono,
                             std::optional<LineType> section);

// "Add Filter" (no index) or "Edit Filter" for the filter at `index`. Input that cannot make a
// filter keeps the dialog open; with `explainRefusal` a message says why.
void showReportFilterEditDialog(QWidget* parent, ReportReaderController& controller, std::optional<int> index,
                                LineType presetType, bool explainRefusal);

// A section's line filters in a few words, for its banner.
QString reportFilterSummary(const ReportReaderController& controller, LineType type);

}  // namespace fernhollow::ui
