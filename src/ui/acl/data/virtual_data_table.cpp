/*
 * Shows one range of a large file and keeps the paging position, the loaded records and the
 * widgets in step. A button or a released slider asks paging_ for a range, loadDataRange() reads
 * it in the background, and the answer replaces current_ and reports the new start to paging_.
 * refresh() maps that state onto the grid, footer, buttons and slider, so code that changes the
 * state calls it afterwards. The first read waits until the table is first shown.
 */
#include "ui/acl/data/virtual_data_table.h"

#include <iostream>

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/acl/data/acl_data_file_model.h"
#include "ui/acl/data/acl_data_grid.h"
#include "ui/acl/data/acl_data_states.h"
#include "ui/worker/background_task.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// QSlider counts in whole numbers while paging_ works with a fraction from 0 to 1; a slider value
// of 50000 stands for 0.5.
constexpr int kSliderSteps = 100000;
constexpr int kNavigationWidth = 80;
// Stack indexes, in the order in which the constructor adds the pages to area_.
enum VirtualTablePage { virtualLoadingPage, virtualErrorPage, virtualEmptyPage, virtualGridPage };

QToolButton* iconButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIcon(IconFont::icon(glyph, Theme::instance().color(ColorRole::icon), 22));
    button->setIconSize(QSize(22, 22));
    return button;
}

}  // namespace

VirtualDataTable::VirtualDataTable(std::string dataFilePath, std::string aclProjectPath, std::string tableName,
                                   int64_t totalRecords, QWidget* parent)
    : QWidget(parent), paging_(totalRecords),
      reader_(std::move(dataFilePath), std::move(aclProjectPath), std::move(tableName)) {
    setObjectName(QStringLiteral("virtualDataTable"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    area_ = new QStackedWidget(this);
    auto* loadingText = new QLabel(QStringLiteral("Loading data..."), area_);
    area_->addWidget(centredState(new BusySpinner(36, area_), loadingText, area_));
    error_ = new QLabel(area_);
    error_->setObjectName(QStringLiteral("virtualDataError"));
    area_->addWidget(centredState(stateGlyph(QStringLiteral("error_outline"), ColorRole::error, area_), error_, area_));
    auto* empty = new QLabel(QStringLiteral("No data available"), area_);
    empty->setObjectName(QStringLiteral("virtualDataEmpty"));
    area_->addWidget(centredState(stateGlyph(QStringLiteral("table_chart"), ColorRole::outline, area_), empty, area_));
    model_ = new AclDataFileModel(AclDataFileModel::CellStyle::plain, this);
    grid_ = new AclDataGrid(model_, true, area_);
    // The grid holds about one screenful, and moving through the file is the work of the slider
    // and buttons beside it.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->addWidget(grid_);
    left->addWidget(area_, 1);
    left->addWidget(buildFooter());
    row->addLayout(left, 1);
    row->addWidget(buildNavigation());
    // refresh() touches the footer, the buttons and the slider, so both builders must have run.
    // Nothing is loaded yet, which makes this the empty page until the first read starts.
    refresh();
}

QWidget* VirtualDataTable::buildFooter() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("virtualDataFooter"));
    bar->setFixedHeight(VirtualDataPaging::kFooterHeight);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 0, 8, 0);
    footer_ = new QLabel(bar);
    footer_->setObjectName(QStringLiteral("virtualDataFooterText"));
    line->addWidget(footer_);
    moreMark_ = new QLabel(bar);
    moreMark_->setPixmap(IconFont::pixmap(QStringLiteral("arrow_downward"),
                                          Theme::instance().color(ColorRole::onSurfaceVariant), 14));
    line->addWidget(moreMark_);
    line->addStretch();
    previousPage_ = iconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                               QStringLiteral("virtualPreviousPage"), bar);
    nextPage_ = iconButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"),
                           QStringLiteral("virtualNextPage"), bar);
    connect(previousPage_, &QToolButton::clicked, this, &VirtualDataTable::scrollUp);
    connect(nextPage_, &QToolButton::clicked, this, &VirtualDataTable::scrollDown);
    line->addWidget(previousPage_);
    line->addWidget(nextPage_);
    return bar;
}

QWidget* VirtualDataTable::buildNavigation() {
    navigation_ = new QWidget(this);
    navigation_->setObjectName(QStringLiteral("virtualDataNavigation"));
    navigation_->setFixedWidth(kNavigationWidth);
    auto* column = new QVBoxLayout(navigation_);
    column->setContentsMargins(0, 4, 0, 4);
    moveUp_ = iconButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Move up"), QStringLiteral("virtualMoveUp"),
                         navigation_);
    moveDown_ = iconButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Move down"),
                           QStringLiteral("virtualMoveDown"), navigation_);
    slider_ = new QSlider(Qt::Vertical, navigation_);
    slider_->setObjectName(QStringLiteral("virtualDataSlider"));
    slider_->setRange(0, kSliderSteps);
    // A vertical slider has its maximum at the top, so the thumb starts there.
    slider_->setValue(kSliderSteps);
    column->addWidget(moveUp_, 0, Qt::AlignHCenter);
    column->addWidget(slider_, 1, Qt::AlignHCenter);
    column->addWidget(moveDown_, 0, Qt::AlignHCenter);
    connect(moveUp_, &QToolButton::clicked, this, &VirtualDataTable::navigateUp);
    connect(moveDown_, &QToolButton::clicked, this, &VirtualDataTable::navigateDown);
    const auto value = [this] { return slider_->value() / static_cast<double>(kSliderSteps); };
    connect(slider_, &QSlider::sliderMoved, this, [this, value] { onSliderChanged(value()); });
    connect(slider_, &QSlider::sliderReleased, this, [this, value] { onSliderChangedEnd(value()); });
    // A click on the track or a key moves the thumb without a drag: that is a release at once.
    connect(slider_, &QSlider::actionTriggered, this, [this, value](int action) {
        // A thumb that is held down is left to the two drag handlers above.
        if (action == QAbstractSlider::SliderMove || slider_->isSliderDown()) return;
        // Qt emits actionTriggered before the new position becomes the slider's value. Queuing the
        // call lets value() read the position after the move instead of the one before it.
        QMetaObject::invokeMethod(this, [this, value] { onSliderChangedEnd(value()); }, Qt::QueuedConnection);
    });
    // The bubble is in no layout: placeBubble() positions it by hand over the navigation column.
    bubble_ = new QLabel(navigation_);
    bubble_->setObjectName(QStringLiteral("virtualDataBubble"));
    bubble_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 6px; }")
                               .arg(Theme::css(Theme::instance().color(ColorRole::inverseSurface)),
                                    Theme::css(Theme::instance().color(ColorRole::onInverseSurface))));
    bubble_->hide();
    return navigation_;
}

void VirtualDataTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view that is hidden and shown again keeps its range and position instead of reading from
    // the start once more.
    if (hasInitialized_) return;
    hasInitialized_ = true;
    loadInitialData();
}

void VirtualDataTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int perScreen = VirtualDataPaging::calculateRecordsPerScreen(height());
    // Many small height changes leave the record count as it was, and the model is not reset for
    // those. A new count is applied to the records already held; no read starts here.
    if (perScreen == paging_.recordsPerScreen()) return;
    paging_.setRecordsPerScreen(perScreen);
    refresh();
}

void VirtualDataTable::loadInitialData() {
    try {
        loadDataRange(paging_.initialRange());
    } catch (const std::exception& error) {
        isLoading_ = false;
        errorMessage_ = QStringLiteral("Failed to load initial data: ") + QString::fromUtf8(error.what());
        refresh();
    }
}

// Starts a read unless one is pending. When the read ends, `after` runs on success and on error
// alike, once isLoading_ is cleared and before refresh(), so whatever it changes appears in the
// same update.
bool VirtualDataTable::loadDataRange(VirtualDataPaging::Range range, std::function<void()> after) {
    if (isLoading_) return false;
    isLoading_ = true;
    errorMessage_.reset();
    refresh();
    // The end of a range is exclusive: a range from 100 to 120 is logged as records 100 to 119.
    std::cout << "Virtual data table: loading records " << range.start << " to " << range.end - 1 << '\n';
    // The worker uses its own copy of the reader and touches no member, since the widget may be
    // gone before the read ends.
    const AclDataRangeReader reader = reader_;
    runInBackground<Answer>(
        this,
        [reader, range]() -> Answer {
            try {
                return {reader.read(range.start, range.end), std::nullopt};
            } catch (const std::exception& error) {
                return {std::nullopt, std::string(error.what())};
            }
        },
        [this, range, after = std::move(after)](Answer answer) {
            isLoading_ = false;
            if (answer.error) {
                errorMessage_ = QStringLiteral("Error loading data: ") + QString::fromStdString(*answer.error);
            } else {
                // An answer with neither file nor error makes current_ null, which refresh() shows
                // as the empty page. After an error, current_ and the paging start stay as they
                // were.
                current_ = answer.file ? std::make_shared<const AclDataFile>(std::move(*answer.file)) : nullptr;
                paging_.rangeLoaded(range.start);
            }
            if (after) after();
            refresh();
            emit rangeLoaded();
        });
    return true;
}

void VirtualDataTable::scrollUp() { pageTo(paging_.scrollUp()); }
void VirtualDataTable::scrollDown() { pageTo(paging_.scrollDown()); }
void VirtualDataTable::navigateUp() { stepTo(paging_.navigateUp()); }
void VirtualDataTable::navigateDown() { stepTo(paging_.navigateDown()); }

// A page step moves the slider at once and does not wait for its read.
void VirtualDataTable::pageTo(std::optional<VirtualDataPaging::Range> range) {
    if (!range) return;
    loadDataRange(*range);
    // The slider is placed from the requested start, because paging_ is told of the new start only
    // when the read ends.
    paging_.setSliderValue(paging_.sliderForPage(range->start));
    refresh();
}

// A one-record step moves the slider once its read ended, or at once when the read was dropped.
void VirtualDataTable::stepTo(std::optional<VirtualDataPaging::Range> range) {
    if (!range) return;
    // The start is copied because this may run long after stepTo() has returned.
    const auto moveSlider = [this, start = range->start] { paging_.setSliderValue(paging_.sliderForStep(start)); };
    if (!loadDataRange(*range, moveSlider)) {
        moveSlider();
        refresh();
    }
}

// Dragging updates the value and the bubble but reads nothing, so passing over thousands of
// records costs no file access.
void VirtualDataTable::onSliderChanged(double value) {
    paging_.setSliderValue(value);
    isDragging_ = true;
    placeBubble();
}

void VirtualDataTable::onSliderChangedEnd(double value) {
    // The flag goes first, so that the refresh() calls below hide the bubble.
    isDragging_ = false;
    paging_.setSliderValue(value);
    loadDataRange(paging_.sliderReleased(value));
    refresh();
}

void VirtualDataTable::placeBubble() {
    if (!isDragging_) {
        bubble_->hide();
        return;
    }
    const double v = paging_.sliderValue();
    bubble_->setText(QString::number(paging_.recordNumberAt(v)));
    bubble_->adjustSize();
    // Value 1 is the top. With a navigation height of 590, the value 1 gives 30, 0.5 gives 280 and
    // 0 gives 530, which keeps the bubble beside the track.
    const int top = static_cast<int>((1.0 - v) * (navigation_->height() - 90) + 30);
    // The bubble sits 25 pixels in, or further left if it is wide: in the 80 pixel column a bubble
    // of 70 moves to 10, and one wider than the column starts at 0.
    bubble_->move(std::max(0, std::min(25, navigation_->width() - bubble_->width())), top);
    bubble_->show();
    bubble_->raise();
}

void VirtualDataTable::refresh() {
    const int perScreen = paging_.recordsPerScreen();
    model_->setDataFile(current_, paging_.start(), perScreen);
    grid_->setRecordNumberWidth(paging_.recordNumberColumnWidth(current_ != nullptr));
    // The order sets the priority: a running read hides an old error, and an error hides records
    // that are still held.
    if (isLoading_) {
        area_->setCurrentIndex(virtualLoadingPage);
    } else if (errorMessage_) {
        error_->setText(*errorMessage_);
        area_->setCurrentIndex(virtualErrorPage);
    } else if (!current_) {
        area_->setCurrentIndex(virtualEmptyPage);
    } else {
        area_->setCurrentIndex(virtualGridPage);
    }
    footer_->setText(QString::fromStdString(paging_.footerText()));
    moreMark_->setVisible(paging_.canMoveDown());
    previousPage_->setEnabled(paging_.canMoveUp());
    nextPage_->setEnabled(paging_.canMoveDown());
    moveUp_->setEnabled(paging_.canMoveUp());
    moveDown_->setEnabled(paging_.canMoveDown());
    // A thumb the user holds is not moved, even if a read ends during the drag. Otherwise the
    // fraction is rounded to the nearest step, 0.25 giving 25000, with signals blocked so that the
    // update does not look like user input.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(std::lround(paging_.sliderValue() * kSliderSteps)));
    }
    placeBubble();
}

}  // namespace fernhollow::ui
