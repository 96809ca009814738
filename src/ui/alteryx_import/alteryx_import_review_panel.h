#pragma once

#include <functional>
#include <vector>

#include <QFrame>
#include <QPointer>

#include "ui/alteryx_import/alteryx_import_review_state.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace fernhollow::ui {

class AlteryxImportPieChart;

// The checklist of an Alteryx import, laid over the canvas: the pie of outcomes with its legend,
// the filter, the Open and Closed tabs and their rows. Clicking a row asks the page to show its
// task; ticking it off moves it to Closed. It presents the rows only and changes neither them
// nor the flow.
class AlteryxImportReviewPanel : public QFrame {
    Q_OBJECT
public:
    using LocateAction = std::function<void(const AlteryxImportMappingRow&)>;

    AlteryxImportReviewPanel(std::vector<AlteryxImportMappingRow> rows, LocateAction onLocateTask,
                             std::function<void()> onClose, QWidget* parent = nullptr);

    const AlteryxImportReviewState& state() const { return state_; }
    AlteryxImportPieChart* pie() const { return pie_; }
    QTabBar* tabs() const { return tabs_; }

    // The same gestures the screen offers, for the legend, the tiles and tests.
    void setFilter(std::optional<AlteryxImportOutcome> outcome);
    void checkOpen(const std::string& toolId);
    void reopenClosed(const std::string& toolId);

    static constexpr int kCheckDelayMs = 320;
    static constexpr int kLeaveMs = 420;
    static constexpr int kTintMs = 180;

private:
    void refresh();
    void refreshLegend();
    void refreshList(std::optional<std::size_t> leavingAt = std::nullopt,
                     const AlteryxImportMappingRow* leaving = nullptr);
    QWidget* tile(const AlteryxImportMappingRow& row, bool direct, bool ticked, bool checkboxEnabled, bool clickable);
    void animateLeaving(QWidget* tile);
    void tintIn(QWidget* tile);

    AlteryxImportReviewState state_;
    LocateAction onLocateTask_;
    std::function<void()> onClose_;
    AlteryxImportPieChart* pie_;
    QLabel* dash_;
    QVBoxLayout* legend_;
    QWidget* filterLine_;
    QLabel* filterText_;
    QTabBar* tabs_;
    QScrollArea* scroll_;
    QPointer<QWidget> list_;
    int shownListKey_ = -1;
};

}  // namespace fernhollow::ui
