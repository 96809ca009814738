#pragma once

#include <vector>

#include <QWidget>

#include "core/print_report/report_reader_controller.h"

class QTableWidget;

namespace fernhollow::ui {

// The row above the preview's column headings: one banner over each run of columns of one
// section (header, data, footer fields), with its filters in short and a button to edit them.
class ReportSectionBanners : public QWidget {
    Q_OBJECT
public:
    ReportSectionBanners(ReportReaderController& controller, QTableWidget* table, QWidget* parent = nullptr);

    // Makes the banners anew from the controller's fields and filters; `columnFields` is the
    // field index shown in each column.
    void rebuild(const std::vector<int>& columnFields);

private:
    void reposition();

    ReportReaderController& controller_;
    QTableWidget* table_;
    struct Run {
        int firstColumn = 0;
        int lastColumn = 0;
        QWidget* banner = nullptr;
    };
    std::vector<Run> runs_;
    std::vector<int> columnFields_;  // as last built, to rebuild in a new theme's colours
};

}  // namespace fernhollow::ui
