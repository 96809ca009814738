/*
 * Shows one table in a read-only grid with a WHERE filter bar, quick sort and, for windowed data,
 * a navigator that pages through the records. What is loaded, filtered, sorted or failed lives in
 * state_, which the model reads by reference; handlers change the state, start a load and call
 * refresh() to bring the widgets in line. Rows come from the caller, from a DuckDB database
 * through the worker, or from an ACL data file read in the background. Every load carries a number
 * from the state, and its result is shown when the state accepts that number.
 */
#include "ui/viewer/unified_table_viewer.h"
#include "ui/shell/qt_text.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/acl/acl_field_category.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/table_viewer/acl_table_viewer_loader.h"
#include "core/table_viewer/table_viewer_display.h"
#include "core/table_viewer/table_viewer_loader.h"
#include "core/table_viewer/table_viewer_navigator.h"
#include "core/utils/config_text.h"
#include "ui/canvas/task_tile_painter.h"
#include "ui/formula/field_variable_context.h"
#include "ui/formula/formula_rich_field.h"
#include "ui/worker/background_task.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/workspace_view_close_button.h"
#include "ui/viewer/cell_filter_popups.h"
#include "ui/viewer/table_viewer_model.h"
#include "ui/viewer/viewer_column_header.h"

namespace fernhollow::ui {

namespace {

// The slider works in whole numbers, so its position is divided by this to give a fraction from 0
// to 1: position 2500 is 0.25.
constexpr int kSliderSteps = 10000;
// The width limits serve both the header's own section limits and the clamp in
// computeColumnWidths(), so the two have to agree.
constexpr int kMinColumnWidth = 150;
constexpr int kMaxColumnWidth = 750;

// What a read of an ACL data file gives back to the window thread.
template <class T>
struct AclViewerRead {
    // Empty when the read failed. The callbacks test this and not the error text, because an
    // exception's message may itself be empty.
    std::optional<T> result;
    std::string error;
};

// The two failures of finding and reading the table carry the exception's name, as the screen shows it.
std::string aclViewerErrorText(const std::string& message) {
    // rfind with position 0 matches at the start of the message and nowhere else, so "No data file
    // found for table: X" becomes "Exception: No data file found for table: X", while a message
    // that merely contains the phrase passes unchanged.
    for (const char* known : {"No data file found for table: ", "Failed to parse ACL data file"})
        if (message.rfind(known, 0) == 0) return "Exception: " + message;
    return message;
}

// Runs a read and turns a thrown std::exception into an error text, so the failure travels to the
// window thread as a plain value. T has to be named by the caller, as it can't be deduced from a
// lambda.
template <class T>
AclViewerRead<T> readAclForViewer(const std::function<T()>& read) {
    try {
        return {read(), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, aclViewerErrorText(error.what())};
    }
}


// The parent owns the button. Its colour is read from the theme once, here, so the icon keeps that
// colour until someone sets another one.
QToolButton* iconButton(const QString& glyph, const QString& tooltip, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(IconFont::icon(glyph, Theme::instance().color(ColorRole::icon), 20));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* glyphLabel(const QString& glyph, ColorRole role, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(glyph, Theme::instance().color(role), size));
    return label;
}

// The Benford Analysis task's own icon, as the ribbon draws it, in the title's colour.
QPixmap benfordTitlePixmap(qreal ratio) {
    // The bitmap has 24 x 24 logical pixels times the screen's ratio: at ratio 2 it is 48 x 48.
    // With the ratio set on the pixmap, the painter below still works in the 0 to 24 range.
    QPixmap pixmap(QSize(24, 24) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap holds undefined pixels, so it has to be cleared before an icon with
    // see-through parts is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    TaskTilePainter::paintTypeIcon(painter, QRectF(0, 0, 24, 24), QStringLiteral("Benford Analysis"), QString(),
                                   Theme::instance().color(ColorRole::primary));
    return pixmap;
}

// Measures at most the first 400 characters, which bounds the cost for very long cells; column
// widths are capped at kMaxColumnWidth anyway.
int textWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text.left(400));
}

QFont sized(int pixelSize, bool bold) {
    auto font = Theme::font(TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

// The build order matters. The layout has to exist before buildHeader() and buildFilterBar(),
// which add themselves through box->layout(), and body_ before buildGrid(), which uses it as
// parent. startLoad() comes last because its refresh() touches nearly every widget made here.
UnifiedTableViewer::UnifiedTableViewer(DatabaseWorker& worker, TableViewerOptions options, QWidget* parent)
    : QWidget(parent),
      worker_(worker),
      options_(std::move(options)),
      state_(options_.table, !options_.dbPath.empty()),
      model_(new TableViewerModel(state_, this)) {
    setObjectName(QStringLiteral("unifiedTableViewer"));
    // Fields given by the caller take precedence; startAclLoad() takes those of the data file when
    // this list is empty.
    model_->setFields(options_.fields);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    buildHeader(this);
    buildFilterBar(this);
    unreadNotice_ = new QLabel(this);
    unreadNotice_->setObjectName(QStringLiteral("unreadValuesNotice"));
    unreadNotice_->setWordWrap(true);
    unreadNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unreadNotice_->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::warning))));
    unreadNotice_->hide();
    layout->addWidget(unreadNotice_);
    // The pages are addressed by index in refresh(): 0 loading, 1 error, 2 grid, 3 empty. A page
    // added or moved here needs the same change there.
    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("viewerBody"));

    auto* loading = new QWidget(body_);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusySpinner(36, loading), 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QStringLiteral("Loading data..."), loading);
    loadingText->setObjectName(QStringLiteral("loadingLabel"));
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    body_->addWidget(loading);

    errorLabel_ = new QLabel(body_);
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    body_->addWidget(errorLabel_);
    body_->addWidget(buildGrid());
    emptyLabel_ = new QLabel(body_);
    emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    body_->addWidget(emptyLabel_);
    layout->addWidget(body_, 1);

    invalidBand_ = new QLabel(this);
    invalidBand_->setObjectName(QStringLiteral("codeNotValidBand"));
    invalidBand_->setWordWrap(true);
    invalidBand_->setContentsMargins(12, 6, 12, 6);
    invalidBand_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                                    .arg(Theme::css(Theme::instance().color(ColorRole::error)),
                                         Theme::css(Theme::instance().color(ColorRole::onError))));
    invalidBand_->hide();
    layout->addWidget(invalidBand_);

    // The saved clause goes into the state before the first load, so that load's request is
    // already filtered, and then into the field so the bar shows what is applied.
    state_.restoreWhere(options_.initialWhere);
    setFilterText(qs(state_.activeWhere()));
    startLoad();
}

UnifiedTableViewer::~UnifiedTableViewer() = default;

// Builds the title row and appends it to the box's layout. The title, row count and close button
// depend on the options; the Benford button and the sort chip start hidden and appear when there
// is something for them to act on.
void UnifiedTableViewer::buildHeader(QWidget* box) {
    header_ = new QFrame(box);
    header_->setObjectName(QStringLiteral("viewerHeader"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Without a title, titleIcon_ and title_ are not created here, which is why
    // setBenfordResultsAction() tests titleIcon_ before using it.
    if (options_.showTableTitle) {
        titleIcon_ = glyphLabel(QStringLiteral("table_chart"), ColorRole::primary, 24, header_);
        titleIcon_->setObjectName(QStringLiteral("viewerTitleIcon"));
        row->addWidget(titleIcon_);
        title_ = new QLabel(QStringLiteral("Table: ") + qs(options_.table), header_);
        title_->setObjectName(QStringLiteral("viewerTitle"));
        title_->setFont(Theme::font(TextStyle::titleLarge));
        title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(title_);
    }
    benfordButton_ = new QPushButton(QStringLiteral("View Benford Analysis Results"), header_);
    benfordButton_->setObjectName(QStringLiteral("viewBenfordResults"));
    benfordButton_->setIcon(IconFont::icon(QStringLiteral("analytics"), Theme::instance().color(ColorRole::onPrimary), 18));
    benfordButton_->hide();
    // The action is looked up at the click, not captured, so a later setBenfordResultsAction()
    // takes effect without a new connection.
    connect(benfordButton_, &QPushButton::clicked, this, [this] {
        if (benfordAction_) benfordAction_();
    });
    row->addWidget(benfordButton_);
    sortChip_ = new QFrame(header_);
    sortChip_->setObjectName(QStringLiteral("quickSortChip"));
    sortChip_->setStyleSheet(QStringLiteral("#quickSortChip { border: 1px solid %1; border-radius: 14px; }")
                                 .arg(Theme::css(Theme::instance().color(ColorRole::outline))));
    auto* chip = new QHBoxLayout(sortChip_);
    chip->setContentsMargins(10, 2, 4, 2);
    chip->addWidget(glyphLabel(QStringLiteral("sort"), ColorRole::primary, 18, sortChip_));
    sortChipText_ = new QLabel(sortChip_);
    chip->addWidget(sortChipText_);
    auto* chipClose = iconButton(QStringLiteral("close"), QStringLiteral("Turn off quicksort"),
                                 QStringLiteral("quickSortChipClose"), sortChip_);
    connect(chipClose, &QToolButton::clicked, this, [this] { clearQuickSort(); });
    chip->addWidget(chipClose);
    sortChip_->hide();
    row->addWidget(sortChip_);
    row->addStretch(1);
    rowCount_ = new QLabel(header_);
    rowCount_->setObjectName(QStringLiteral("rowCountLabel"));
    rowCount_->setFont(Theme::font(TextStyle::titleSmall));
    rowCount_->setVisible(options_.showRowCountInViewerHeader);
    row->addWidget(rowCount_);
    if (options_.onClose) {
        auto* close = new WorkspaceViewCloseButton([this] { options_.onClose(); }, header_);
        close->setObjectName(QStringLiteral("viewerClose"));
        row->addWidget(close);
    }
    box->layout()->addWidget(header_);
}

void UnifiedTableViewer::buildFilterBar(QWidget* box) {
    filterBar_ = new QFrame(box);
    filterBar_->setObjectName(QStringLiteral("filterBar"));
    auto* row = new QHBoxLayout(filterBar_);
    row->setContentsMargins(10, 2, 4, 2);
    filterIcon_ = glyphLabel(QStringLiteral("filter_list"), ColorRole::onSurfaceVariant, 20, filterBar_);
    row->addWidget(filterIcon_);
    FormulaRichField::Options field;
    field.hint = QStringLiteral("SQL WHERE clause \u2014 Enter to apply, Tab to insert, F2 for fields/variables");
    field.maxLines = 1;
    // The submitted text is ignored here because submitFilterBar() reads the field itself.
    field.onSubmitted = [this](const QString&) { submitFilterBar(); };
    // No columns are loaded yet, so this first context can offer just the caller's fields.
    // showLoaded() replaces it once the column names are known.
    filterField_ = new FormulaRichField(filterContext(), field, filterBar_);
    filterField_->editor()->setObjectName(QStringLiteral("filterEdit"));
    filterField_->editor()->setFrameShape(QFrame::NoFrame);
    filterField_->editor()->setStyleSheet(QStringLiteral("background: transparent;"));
    connect(filterField_, &FormulaRichField::textChanged, this, [this] {
        // Editing a rejected filter takes its error marks away. Text set by setFilterText() is not
        // an edit and must leave the marks alone; when nothing is marked there is no need to
        // redraw.
        if (suppressFilterText_ || !state_.filterInvalid()) return;
        state_.clearFilterInvalid();
        refresh();
    });
    row->addWidget(filterField_, 1);
    copyFilter_ = iconButton(QStringLiteral("content_copy"), QStringLiteral("Copy filter"), QStringLiteral("copyFilter"),
                             filterBar_);
    connect(copyFilter_, &QToolButton::clicked, this, [this] { copyFilterToClipboard(); });
    row->addWidget(copyFilter_);
    clearFilter_ = iconButton(QStringLiteral("close"), QStringLiteral("Clear filter"), QStringLiteral("clearFilter"),
                              filterBar_);
    connect(clearFilter_, &QToolButton::clicked, this, [this] { clearFilters(); });
    row->addWidget(clearFilter_);
    // The WHERE clause is run by the database, so the bar is hidden for ACL files and for rows
    // handed in by the caller.
    filterBar_->setVisible(state_.isDatabase() && options_.showFilterBar);
    box->layout()->addWidget(filterBar_);
}

// Builds the grid page: the table, a label laid over its top left corner, and the navigator column
// at its right. The page is returned for the constructor to add as page 2 of body_.
QWidget* UnifiedTableViewer::buildGrid() {
    auto* page = new QWidget(body_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    grid_ = new QTableView(page);
    grid_->setObjectName(QStringLiteral("viewerGrid"));
    grid_->setModel(model_);
    // The custom header has to be in place before horizontalHeader() is fetched below; otherwise
    // the sizes, policies and connections would go to the header it replaces.
    grid_->setHorizontalHeader(new ViewerColumnHeader(grid_));
    grid_->setAlternatingRowColors(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setCornerButtonEnabled(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto& theme = Theme::instance();
    const auto line = Theme::css(theme.color(ColorRole::outlineVariant));
    grid_->setStyleSheet(
        QStringLiteral("QTableView { background: %1; alternate-background-color: %2; gridline-color: %3; color: %4; "
                       "selection-background-color: %5; selection-color: %4; }"
                       "QTableView::item { padding: 0px 10px; }"
                       "QHeaderView { background: %2; }"
                       "QHeaderView::section { background: %2; color: %4; padding: 0px 10px; border: none; "
                       "border-right: 1px solid %3; border-bottom: 1px solid %3; }")
            .arg(Theme::css(theme.color(ColorRole::surface)), Theme::css(theme.color(ColorRole::surfaceVariant)), line,
                 Theme::css(theme.color(ColorRole::onSurface)),
                 Theme::css(QColor::fromRgba(ThemePalette::withOpacity(theme.color(ColorRole::primary).rgba(), 0.22)))));
    auto* columns = grid_->horizontalHeader();
    columns->setStretchLastSection(true);
    // Header and row heights come from TableViewerNavigator, the class that also works out how
    // many records fit the grid's height. Other heights here would make that count disagree with
    // what is on screen.
    columns->setFixedHeight(TableViewerNavigator::kHeaderHeight);
    columns->setMinimumSectionSize(kMinColumnWidth);
    columns->setMaximumSectionSize(kMaxColumnWidth);
    columns->setDefaultSectionSize(kMinColumnWidth);
    columns->setSectionsClickable(false);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    columns->setObjectName(QStringLiteral("columnHeaders"));
    auto* records = grid_->verticalHeader();
    records->setSectionResizeMode(QHeaderView::Fixed);
    records->setDefaultSectionSize(TableViewerNavigator::kRowHeight);
    records->setMinimumWidth(80);
    records->setContextMenuPolicy(Qt::CustomContextMenu);
    // logicalIndexAt() gives -1 beside the last column; showHeaderMenu() then leaves out the two
    // sort entries and offers just the one that turns sorting off.
    connect(columns, &QHeaderView::customContextMenuRequested, this, [this, columns](const QPoint& pos) {
        if (state_.isDatabase()) showHeaderMenu(columns->mapToGlobal(pos), columns->logicalIndexAt(pos));
    });
    // A right click makes the cell current first, so the user sees which cell the filter popup is
    // about. Filtering by cell needs a database; for other sources the click just moves the
    // selection.
    connect(grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const auto index = grid_->indexAt(pos);
        if (!index.isValid()) return;
        grid_->setCurrentIndex(index);
        if (state_.isDatabase()) startCellFilter(index.row(), index.column(), grid_->viewport()->mapToGlobal(pos));
    });
    // Mouse presses reach the viewport, while resize and show are watched on the grid itself, so
    // eventFilter() has to be installed on both.
    grid_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);

    // The label is a child of the grid but in no layout, so placeCornerLabel() has to position it
    // whenever the grid or its headers change size.
    corner_ = new QLabel(QStringLiteral("<b>Record #</b><br><small>Number</small>"), grid_);
    corner_->setObjectName(QStringLiteral("recordNumberHeader"));
    corner_->setAlignment(Qt::AlignCenter);
    corner_->setAutoFillBackground(true);
    corner_->setStyleSheet(QStringLiteral("background: %1; border-right: 1px solid %2; border-bottom: 1px solid %2;")
                               .arg(Theme::css(theme.color(ColorRole::surfaceVariant)), line));
    corner_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The corner belongs to the record numbers, not to a data column, hence -1.
    connect(corner_, &QLabel::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (state_.isDatabase()) showHeaderMenu(corner_->mapToGlobal(pos), -1);
    });
    row->addWidget(grid_, 1);

    navigator_ = new QWidget(page);
    navigator_->setObjectName(QStringLiteral("navigator"));
    navigator_->setFixedWidth(80);
    auto* nav = new QVBoxLayout(navigator_);
    nav->setContentsMargins(0, 0, 0, 0);
    up_ = iconButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Move up"), QStringLiteral("moveUp"), navigator_);
    down_ = iconButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Move down"), QStringLiteral("moveDown"),
                       navigator_);
    slider_ = new QSlider(Qt::Vertical, navigator_);
    slider_->setObjectName(QStringLiteral("navigatorSlider"));
    slider_->setRange(0, kSliderSteps);
    // A vertical QSlider has its maximum at the top, so the handle starts at the top end.
    slider_->setValue(kSliderSteps);
    nav->addWidget(up_, 0, Qt::AlignHCenter);
    nav->addWidget(slider_, 1, Qt::AlignHCenter);
    nav->addWidget(down_, 0, Qt::AlignHCenter);
    // This label floats over the navigator and is left out of its layout, so that it can follow
    // the handle while it is dragged.
    sliderLabel_ = new QLabel(navigator_);
    sliderLabel_->setObjectName(QStringLiteral("sliderRecordLabel"));
    sliderLabel_->setProperty("panel", QStringLiteral("card"));
    sliderLabel_->hide();
    connect(up_, &QToolButton::clicked, this, [this] { navigateUp(); });
    connect(down_, &QToolButton::clicked, this, [this] { navigateDown(); });
    // Dragging changes just the label with the record number. Rows are read when the handle is
    // released, which spares a query for every step on the way.
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) {
        const double v = static_cast<double>(value) / kSliderSteps;
        const auto number = TableViewerNavigator::recordNumberAt(v, state_.data().totalRowCount, state_.recordsPerScreen());
        sliderLabel_->setText(qs(TableViewerDisplay::formatRecordNumber(number)));
        sliderLabel_->adjustSize();
        // The fraction is turned round because 1 is the top of the slider. In a navigator 490
        // high, fraction 1 gives 30, 0.5 gives 230 and 0 gives 430, which keeps the label between
        // the two arrow buttons.
        const int top = static_cast<int>((1.0 - v) * (navigator_->height() - 90) + 30);
        // Puts the label left of the middle but not past the edge. In the 80 wide navigator a
        // label of 20 goes to 12, while one of 50 would go to -18 and is held at 0.
        sliderLabel_->move(std::max(0, navigator_->width() / 2 - sliderLabel_->width() - 8), top);
        sliderLabel_->show();
        sliderLabel_->raise();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        sliderLabel_->hide();
        // The position goes back to the same 0 to 1 fraction that the label used, so the record
        // shown during the drag and the window loaded here start from one value.
        releaseSliderAt(static_cast<double>(slider_->value()) / kSliderSteps);
    });
    row->addWidget(navigator_);
    return page;
}

QString UnifiedTableViewer::rowCountText() const { return qs(state_.rowCountText(options_.headerRowCountTextOverride)); }

void UnifiedTableViewer::reload() { startLoad(); }

// Rows handed in by the caller win over the ACL project, and a database path wins over both. An
// ACL read also needs a project path and a table name.
bool UnifiedTableViewer::isAclSource() const {
    return !state_.isDatabase() && !options_.rows && !options_.aclProjectPath.empty() && !options_.table.empty();
}

// Starts a full load from whichever source the options name. Filter and sort changes must be in
// the state before this call, because the database request is taken from the state here.
void UnifiedTableViewer::startLoad() {
    const auto load = state_.beginLoad();
    grid_->clearSelection();
    // Shown before the work starts so that the loading page appears at once, even though the rows
    // arrive later.
    refresh();
    if (isAclSource()) {
        startAclLoad(load);
        return;
    }
    if (!state_.isDatabase()) {
        // Caller's rows need no thread: they are copied and shown before startLoad() returns, so
        // loadFinished is emitted inside this call.
        if (options_.rows) showLoaded(load, *options_.rows);
        return;
    }
    // Path and request are copied because the read runs on the worker, while options_ and state_
    // belong to the window thread and may change in the meantime.
    const auto dbPath = options_.dbPath;
    const auto request = state_.request();
    worker_.post<TableViewerSnapshot>(
        [dbPath, request](DuckDbManager& db) { return TableViewerLoader::load(db, dbPath, request); }, this,
        [this, load](TableViewerSnapshot snapshot) { showLoaded(load, std::move(snapshot)); },
        [this, load](const DatabaseError& error) {
            // A failure of a load that the state no longer accepts is dropped without a word, so
            // it can't cover the result of a newer one.
            if (!state_.failLoad(load, error.message)) return;
            refresh();
            publishWhere();
            // loadFinished tells that loading has ended, not that it succeeded; it is emitted
            // after an accepted failure too.
            emit loadFinished();
        });
}

// Takes a complete snapshot into the state and rebuilds what depends on it. Returns false, with
// the screen untouched, when the state refuses the load number; startAclLoad() relies on this to
// leave the notice alone.
bool UnifiedTableViewer::showLoaded(uint64_t load, TableViewerSnapshot snapshot) {
    if (!state_.finishLoad(load, std::move(snapshot))) return false;
    // The model has to re-read the state first, because the widths below are measured from its
    // rows and header titles.
    model_->reload();
    if (filterField_) filterField_->setContext(filterContext());
    computeColumnWidths();
    grid_->scrollToTop();
    // The field is rewritten just when a filter is applied. Otherwise text that the user has typed
    // but not yet submitted stays where it is.
    if (state_.hasActiveFilter()) setFilterText(qs(state_.activeWhere()));
    refresh();
    updateRecordsPerScreen();
    publishWhere();
    emit loadFinished();
    return true;
}

// Reads the ACL table on a background thread. Project and table are captured by value, so the read
// does not touch the viewer, and the second function brings the result back into it.
void UnifiedTableViewer::startAclLoad(uint64_t load) {
    using Read = AclViewerRead<AclTableViewerSnapshot>;
    const auto project = options_.aclProjectPath;
    const auto table = options_.table;
    runInBackground<Read>(
        this,
        [project, table] {
            return readAclForViewer<AclTableViewerSnapshot>([&] { return AclTableViewerLoader::load(project, table); });
        },
        [this, load](Read read) {
            if (!read.result) {
                showLoadFailure(load, read.error);
                return;
            }
            // Kept for loadAclWindow(), which reads later windows from this same file;
            // loadWindow() does nothing for an ACL source while the path is empty.
            aclDataFilePath_ = read.result->dataFilePath;
            // The fields have to be set before showLoaded(), which measures the cells as the model
            // displays them.
            if (options_.fields.empty()) model_->setFields(read.result->fields);
            const std::string notice = read.result->unreadNotice;
            // The notice about unread values belongs to these rows, so it changes only if they
            // were accepted.
            if (showLoaded(load, std::move(read.result->data))) setUnreadNotice(notice);
        });
}

// Pages within an ACL file. The rows replace the current window, while columns, widths and the
// file path stay as the full load left them.
void UnifiedTableViewer::loadAclWindow(int64_t start, int64_t end) {
    const auto load = state_.beginWindowLoad();
    // Load number 0 means that the state did not start a window load, so there is nothing to show
    // or wait for.
    if (load == 0) return;
    grid_->clearSelection();
    refresh();
    using Read = AclViewerRead<AclTableViewerWindow>;
    const auto file = aclDataFilePath_;
    const auto project = options_.aclProjectPath;
    const auto table = options_.table;
    runInBackground<Read>(
        this,
        [file, project, table, start, end] {
            return readAclForViewer<AclTableViewerWindow>(
                [&] { return AclTableViewerLoader::loadWindow(file, project, table, start, end); });
        },
        [this, load, start](Read read) {
            if (!read.result) {
                showLoadFailure(load, read.error);
                return;
            }
            // Rows and start go into the state together, so the record numbers keep matching the
            // rows. A refused load returns before the notice or the grid is changed.
            if (!state_.finishWindowLoad(load, start, std::move(read.result->rows))) return;
            setUnreadNotice(read.result->unreadNotice);
            showWindowRows();
        });
}

// Common way into paging for the arrow buttons and the slider. It sends ACL sources to
// loadAclWindow() and asks the database worker otherwise.
void UnifiedTableViewer::loadWindow(int64_t start, int64_t end) {
    if (isAclSource()) {
        if (!aclDataFilePath_.empty()) loadAclWindow(start, end);
        return;
    }
    const auto load = state_.beginWindowLoad();
    if (load == 0) return;
    grid_->clearSelection();
    refresh();
    const auto dbPath = options_.dbPath;
    // Taking the state's own request keeps the window on the same filter as the rows it replaces.
    const auto request = state_.request();
    worker_.post<DbRows>(
        [dbPath, request, start, end](DuckDbManager& db) {
            return TableViewerLoader::loadWindow(db, dbPath, request, start, end);
        },
        this,
        [this, load, start](DbRows rows) {
            if (state_.finishWindowLoad(load, start, std::move(rows))) showWindowRows();
        },
        [this, load](const DatabaseError& error) { showLoadFailure(load, error.message); });
}

// Shows a new window without measuring the columns again. The horizontal position is read before
// the model is reloaded and put back afterwards, so the user keeps the same columns in view while
// paging.
void UnifiedTableViewer::showWindowRows() {
    const int scroll = grid_->horizontalScrollBar()->value();
    model_->reload();
    grid_->horizontalScrollBar()->setValue(scroll);
    refresh();
    emit loadFinished();
}

void UnifiedTableViewer::setUnreadNotice(const std::string& text) {
    unreadNotice_->setText(qs(text));
    unreadNotice_->setVisible(!text.empty());
}

// Shared ending for failed ACL reads and failed window loads. If the state refuses the load
// number, nothing is redrawn and no signal is sent.
void UnifiedTableViewer::showLoadFailure(uint64_t load, const std::string& error) {
    if (!state_.failLoad(load, error)) return;
    refresh();
    emit loadFinished();
}

// Brings the widgets in line with the state and options. It starts no load, so it can be called
// after any change of state; the handlers call it rather than setting these widgets themselves.
void UnifiedTableViewer::refresh() {
    const bool database = state_.isDatabase();
    const auto& data = state_.data();
    // The order decides which page wins: loading hides an old error, and an error hides rows that
    // may still be held from before. The grid needs both columns and rows.
    if (state_.isLoading()) {
        body_->setCurrentIndex(0);
    } else if (state_.errorText()) {
        errorLabel_->setText(qs(*state_.errorText()));
        body_->setCurrentIndex(1);
    } else if (!data.columnNames.empty() && !state_.displayedRows().empty()) {
        body_->setCurrentIndex(2);
    } else {
        // Columns without rows give "No data found"; no columns at all gives "No columns found".
        emptyLabel_->setText(data.columnNames.empty() ? QStringLiteral("No columns found") : QStringLiteral("No data found"));
        body_->setCurrentIndex(3);
    }
    const auto sort = state_.quickSort();
    sortChip_->setVisible(database && sort.has_value());
    if (sort)
        sortChipText_->setText(QStringLiteral("Quick sort: ") + qs(sort->column) +
                               (sort->ascending ? QStringLiteral(" (ascending)") : QStringLiteral(" (descending)")));
    // The header row disappears when nothing in it would be visible, so that it leaves no empty
    // gap. Anything new placed in the row needs its own condition here.
    header_->setVisible(options_.showTableTitle || options_.showRowCountInViewerHeader || options_.onClose ||
                        (database && sort) || benfordAction_);
    const auto countText = rowCountText();
    rowCount_->setText(countText);
    // Listeners hear about a changed text, not about every refresh. The flag makes the first text
    // go out even when it is empty and so equal to the initial lastRowCountText_.
    if (!hasRowCountText_ || countText != lastRowCountText_) {
        hasRowCountText_ = true;
        // Stored before the callback runs, so a refresh() started from within it finds the text
        // unchanged and does not call it again.
        lastRowCountText_ = countText;
        if (options_.onRowCountTextChanged) options_.onRowCountTextChanged(countText);
    }
    const bool active = state_.hasActiveFilter();
    copyFilter_->setVisible(active);
    clearFilter_->setVisible(active);
    // Clearing starts a new load, so the button is blocked while one is running; copying stays
    // possible.
    clearFilter_->setEnabled(!state_.isLoading());
    const bool invalid = database && state_.filterInvalid();
    const auto errorColour = Theme::instance().color(ColorRole::error);
    filterBar_->setStyleSheet(
        QStringLiteral("#filterBar { border: %1px solid %2; border-radius: 8px; background: %3; }")
            .arg(invalid ? QStringLiteral("1.5") : QStringLiteral("1"),
                 Theme::css(invalid ? errorColour : Theme::instance().color(ColorRole::outlineVariant)),
                 Theme::css(invalid ? Theme::instance().color(ColorRole::errorContainer)
                                    : Theme::instance().color(ColorRole::inputFill))));
    filterIcon_->setPixmap(IconFont::pixmap(QStringLiteral("filter_list"),
                                            invalid ? errorColour : Theme::instance().color(ColorRole::onSurfaceVariant), 20));
    invalidBand_->setVisible(invalid);
    // The band gives the reason after a dash when there is one, and the bare "Code not valid" when
    // the reason is empty.
    if (invalid) {
        const auto reason = qs(state_.filterInvalidReason());
        invalidBand_->setText(reason.isEmpty() ? QStringLiteral("Code not valid")
                                               : QStringLiteral("Code not valid \u2014 ") + reason);
    }
    refreshNavigator();
    // The header look depends on the sort and the cell filters, so the header is told to redraw.
    // The lower bound keeps the last section from becoming -1 when there are no columns.
    model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, model_->columnCount() - 1));
}

void UnifiedTableViewer::refreshNavigator() {
    const auto& data = state_.data();
    // The navigator makes sense just for data loaded in windows; it is hidden on an error too,
    // when the grid page is not shown.
    const bool windowed = data.isWindowed && !state_.errorText();
    navigator_->setVisible(windowed);
    if (!windowed) return;
    const int perScreen = state_.recordsPerScreen();
    up_->setEnabled(!state_.isLoading() && TableViewerNavigator::canMoveUp(data.windowStart));
    down_->setEnabled(!state_.isLoading() &&
                      TableViewerNavigator::canMoveDown(data.windowStart, perScreen, data.totalRowCount));
    // While the user holds the handle, a refresh must not pull it away from the mouse.
    if (!slider_->isSliderDown()) {
        const double value = TableViewerNavigator::sliderValue(data.windowStart, data.totalRowCount, perScreen);
        // The handle is being moved by code here, so the slider's signals are held back for the
        // rest of this block.
        const QSignalBlocker block(slider_);
        // Rounded and not cut off: 0.73456 becomes 7346, where a plain cast would give 7345.
        slider_->setValue(static_cast<int>(std::lround(value * kSliderSteps)));
    }
}

// Fits each column to its title, type text, filter signs and a sample of cells, and then sizes the
// record number header. It needs a reloaded model, with a name in data.columnNames for every model
// column.
void UnifiedTableViewer::computeColumnWidths() {
    const auto& data = state_.data();
    const QFont nameFont = sized(13, true);
    const QFont typeFont = sized(11, false);
    const QFont signFont = sized(12, true);
    const QFont cellFont = sized(12, false);
    // At most 50 rows are measured, to keep the cost bounded for large tables. A longer value
    // further down is cut with an ellipsis.
    const int sample = std::min<int>(50, model_->rowCount());
    for (int c = 0; c < model_->columnCount(); ++c) {
        int width = textWidth(nameFont, model_->headerTitle(c));
        // The list of types may be shorter than the list of names, so it is checked before it is
        // read.
        if (c < static_cast<int>(data.columnTypes.size()))
            width = std::max(width, textWidth(typeFont, qs(data.columnTypes[static_cast<size_t>(c)])));
        if (auto signs = filterHeaderSignsForColumn(state_.cellFilters(), data.columnNames[static_cast<size_t>(c)]))
            width = std::max(width, textWidth(signFont, qs(*signs)));
        for (int r = 0; r < sample; ++r) width = std::max(width, textWidth(cellFont, model_->displayText(r, c)));
        // The extra 24 cover the 10 pixel padding on both sides from the grid's style, with a
        // little to spare. A widest text of 100 gives 124 and is raised to 150, 300 gives 324, and
        // 900 gives 924 and is cut to 750.
        grid_->horizontalHeader()->resizeSection(c, std::clamp(width + 24, kMinColumnWidth, kMaxColumnWidth));
    }
    const QFont recordFont = sized(12, true);
    // Measured from the total and not from the rows at hand, so the header keeps its width while
    // the user pages to higher numbers. An empty table is measured as record 1.
    const int64_t largest = std::max<int64_t>(1, data.totalRowCount);
    const int recordWidth =
        std::max({textWidth(sized(13, true), QStringLiteral("Record #")), textWidth(sized(11, false), QStringLiteral("Number")),
                  textWidth(recordFont, qs(TableViewerDisplay::formatRecordNumber(largest)))}) + 24 + 16;
    // With the 40 added above, a widest text of 30 gives 70 and is raised to 80, and one of 100
    // gives 140.
    grid_->verticalHeader()->setFixedWidth(std::max(80, recordWidth));
    // Comes after setFixedWidth() because the corner label copies the header's width.
    placeCornerLabel();
}

void UnifiedTableViewer::placeCornerLabel() {
    // The grid's frame lies outside its headers, so the label starts one frame width in from the
    // left and the top.
    corner_->setGeometry(grid_->frameWidth(), grid_->frameWidth(), grid_->verticalHeader()->width(),
                         grid_->horizontalHeader()->height());
    corner_->raise();
}

// Recomputes how many records fit the grid, for the size of an arrow step and the slider's range.
// It loads no rows; the new count counts from the next move.
void UnifiedTableViewer::updateRecordsPerScreen() {
    if (!state_.data().isWindowed) return;
    // No value means that the height gives no usable count, and the previous one is kept.
    if (auto perScreen = TableViewerNavigator::recordsPerScreen(grid_->height())) {
        if (*perScreen != state_.recordsPerScreen()) {
            state_.setRecordsPerScreen(*perScreen);
            refreshNavigator();
        }
    }
}

// Does two unrelated jobs: it keeps the corner label and the records per screen in step with the
// grid's size, and lets a second click on a selected cell deselect it.
bool UnifiedTableViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeCornerLabel();
        updateRecordsPerScreen();
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto index = grid_->indexAt(mouse->position().toPoint());
        // Left button only, so a right press on a selected cell goes on to the context menu.
        if (mouse->button() == Qt::LeftButton && index.isValid() && grid_->selectionModel()->isSelected(index)) {
            grid_->clearSelection();
            // The press is swallowed here; if the view received it as well, it would select the
            // cell again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The picker and the completion offer the producing task's fields when the caller gave them (their
// categories and decimals are the task's own); otherwise the viewer's columns, typed by their types.
FieldVariableContext UnifiedTableViewer::filterContext() const {
    FieldVariableContext context;
    const auto& data = state_.data();
    context.fields = options_.fields;
    // The test on options_.fields is part of the loop condition, so with fields from the caller
    // the body does not run and the two lists are not mixed.
    for (std::size_t c = 0; options_.fields.empty() && c < data.columnNames.size(); ++c) {
        // A missing or empty type becomes "UNKNOWN", so each column still gets an entry.
        std::string type = c < data.columnTypes.size() && !data.columnTypes[c].empty() ? data.columnTypes[c] : "UNKNOWN";
        type = type.substr(0, type.find('('));  // DECIMAL(18,2) is a DECIMAL
        context.fields.emplace_back(data.columnNames[c], normalizeAclFieldCategory(type), 0, 0);
    }
    const std::string path = config_text::trim(options_.dbPath);
    if (!path.empty()) context.projectPath = path;
    context.variables = options_.variables;
    // A bare pointer to the worker, which is itself held by reference, so the worker has to
    // outlive the viewer.
    context.database = &worker_;
    return context;
}

// Sets or removes the action behind the Benford button. An empty function hides the button and
// gives the title its table icon back.
void UnifiedTableViewer::setBenfordResultsAction(std::function<void()> show) {
    benfordAction_ = std::move(show);
    benfordButton_->setVisible(static_cast<bool>(benfordAction_));
    if (titleIcon_) {
        if (benfordAction_) titleIcon_->setPixmap(benfordTitlePixmap(titleIcon_->devicePixelRatioF()));
        else titleIcon_->setPixmap(IconFont::pixmap(QStringLiteral("table_chart"), Theme::instance().color(ColorRole::primary), 24));
    }
    // The action is one of the things that keep the header visible, so its visibility has to be
    // worked out again.
    refresh();
}

// Writes the field from code. The flag is up during setText(), so the textChanged handler does not
// take this for the user's editing and clear the invalid mark.
void UnifiedTableViewer::setFilterText(const QString& text) {
    suppressFilterText_ = true;
    filterField_->setText(text);
    suppressFilterText_ = false;
}

// Reports the applied clause, not the text in the field, to the owner. Viewers without a filter
// bar stay silent, so they can't overwrite a clause that the owner keeps for the table.
void UnifiedTableViewer::publishWhere() {
    if (state_.isDatabase() && options_.showFilterBar && options_.onWhereChanged)
        options_.onWhereChanged(options_.table, state_.activeWhere());
}

// Handles Enter in the filter bar. The state decides whether the text needs nothing, clears the
// filter or is a clause to try out; a new clause becomes the active filter only after the database
// has accepted it.
void UnifiedTableViewer::submitFilterBar() {
    if (!state_.isDatabase()) return;
    const auto text = filterField_->text().toStdString();
    switch (state_.submitAction(text)) {
        case TableViewerState::SubmitAction::none:
            // Nothing to load, but an earlier rejected attempt may still be marked, so the mark is
            // taken away.
            state_.clearFilterInvalid();
            refresh();
            publishWhere();
            return;
        case TableViewerState::SubmitAction::clearAndReload:
            state_.clearFilters();
            startLoad();
            return;
        case TableViewerState::SubmitAction::validate: break;
    }
    auto request = state_.request();
    // The text goes into a copy of the request, so the applied filter and the visible rows stay as
    // they are while the check runs.
    request.whereBody = text;
    const auto dbPath = options_.dbPath;
    worker_.post(
        [dbPath, request](DuckDbManager& db) { TableViewerLoader::validateFilter(db, dbPath, request); }, this,
        [this, text] {
            // Applies the text that was checked, captured at Enter, and not what the field may
            // hold by now.
            state_.applyFilterBarWhere(text);
            startLoad();
        },
        [this](const DatabaseError& error) {
            // The old filter and rows remain in use; only the marks, the reason and the signal
            // tell of the failure.
            state_.markFilterInvalid(error.message);
            refresh();
            emit filterRejected(qs(error.message));
        });
}

void UnifiedTableViewer::clearFilters() {
    if (!state_.hasActiveFilter()) return;
    state_.clearFilters();
    // The field has to be emptied here because showLoaded() writes to it just when a filter is
    // active, and would leave the old text standing.
    setFilterText(QString());
    startLoad();
}

void UnifiedTableViewer::copyFilterToClipboard() {
    // Copies the applied clause; edits that have not been submitted are not included.
    const auto body = state_.activeWhere();
    if (body.empty()) return;
    QApplication::clipboard()->setText(qs(body));
    message(QStringLiteral("Filter copied to clipboard"), static_cast<int>(MessageBar::Kind::success));
}

// The sort is put into the state first, since startLoad() builds its request from there. The whole
// table is loaded again, not merely the rows on screen reordered.
void UnifiedTableViewer::applyQuickSort(const std::string& column, bool ascending) {
    state_.setQuickSort(TableViewerQuickSort{column, ascending});
    startLoad();
}

void UnifiedTableViewer::clearQuickSort() {
    if (!state_.quickSort()) return;
    state_.setQuickSort(std::nullopt);
    startLoad();
}

void UnifiedTableViewer::navigateUp() {
    const auto& data = state_.data();
    // No window means there is nowhere further to go, so nothing is loaded. The test is needed
    // besides the disabled button, as this method can be called directly.
    if (auto window = TableViewerNavigator::up(data.windowStart, state_.recordsPerScreen(), data.totalRowCount))
        loadWindow(window->start, window->end);
}

void UnifiedTableViewer::navigateDown() {
    const auto& data = state_.data();
    if (auto window = TableViewerNavigator::down(data.windowStart, state_.recordsPerScreen(), data.totalRowCount))
        loadWindow(window->start, window->end);
}

// Unlike the arrow steps, a release gives a window for whatever value comes in, so it goes
// straight to loadWindow().
void UnifiedTableViewer::releaseSliderAt(double value) {
    const auto window = TableViewerNavigator::releaseAt(value, state_.data().totalRowCount, state_.recordsPerScreen());
    loadWindow(window.start, window.end);
}

// Opens the sort menu for a column, or for -1 with just the entry that turns sorting off. popup()
// returns at once, so the caller gets a menu that is still open and that deletes itself when
// closed.
QMenu* UnifiedTableViewer::showHeaderMenu(const QPoint& globalPos, int column) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("quickSortMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto& names = state_.data().columnNames;
    const auto iconColour = Theme::instance().color(ColorRole::icon);
    if (column >= 0 && column < static_cast<int>(names.size())) {
        // The name is copied into the actions, not the column's index, because a reload may change
        // the columns while the menu is open.
        const auto name = names[static_cast<size_t>(column)];
        menu->addAction(IconFont::icon(QStringLiteral("arrow_upward"), iconColour, 18), QStringLiteral("Quicksort ascending"),
                        this, [this, name] { applyQuickSort(name, true); });
        menu->addAction(IconFont::icon(QStringLiteral("arrow_downward"), iconColour, 18),
                        QStringLiteral("Quicksort descending"), this, [this, name] { applyQuickSort(name, false); });
    }
    auto* off = menu->addAction(IconFont::icon(QStringLiteral("close"), iconColour, 18), QStringLiteral("Turn off quicksort"),
                                this, [this] { clearQuickSort(); });
    off->setEnabled(state_.quickSort().has_value());
    menu->popup(globalPos);
    return menu;
}

// First step of filtering by a cell. With a filter already active, the user is asked how to
// combine the two; then an operator is chosen, and applyCellFilter() does the rest.
void UnifiedTableViewer::startCellFilter(int row, int column, const QPoint& globalPos) {
    // Read now and carried through the popups, because by the time they answer the row may hold
    // another record. A null cell travels as no value.
    const auto cell = model_->cellText(row, column);
    if (!state_.hasActiveFilter()) {
        // With no filter there is nothing to combine with, so the question is skipped and the new
        // condition simply becomes the filter.
        showOperatorPopup(column, cell, TableViewerState::MergeAnswer::replace, globalPos);
        return;
    }
    // The answer comes later, when the viewer may already be destroyed; the guarded pointer is
    // then null and the answer is dropped. An empty answer starts nothing either.
    QPointer<UnifiedTableViewer> self(this);
    showExistingFilterPopup(this, globalPos, [self, column, cell, globalPos](auto answer) {
        if (self && answer) self->showOperatorPopup(column, cell, *answer, globalPos);
    });
}

void UnifiedTableViewer::showOperatorPopup(int column, const std::optional<std::string>& cell,
                                           TableViewerState::MergeAnswer answer, const QPoint& globalPos) {
    const auto& data = state_.data();
    // Tested here and not just at the click, since a load may have changed the columns while the
    // first popup was open.
    if (column < 0 || column >= static_cast<int>(data.columnNames.size())) return;
    // A column without a known type is classified from an empty text, here and in
    // applyCellFilter(), so both see the same kind of column.
    const auto type = column < static_cast<int>(data.columnTypes.size()) ? data.columnTypes[static_cast<size_t>(column)]
                                                                         : std::string();
    QPointer<UnifiedTableViewer> self(this);
    showFilterOperatorPopup(this, globalPos, qs(data.columnNames[static_cast<size_t>(column)]), classifyColumnType(type),
                            [self, column, cell, answer](auto op) {
                                if (self && op) self->applyCellFilter(column, *op, cell, answer);
                            });
}

// Builds the condition, merges it into the state as the user answered and reloads. Unlike text
// from the filter bar, it is not tried out on the database first, so a failure there shows up as a
// failed load.
void UnifiedTableViewer::applyCellFilter(int column, TableViewerFilterOperator op, const std::optional<std::string>& cell,
                                         TableViewerState::MergeAnswer answer) {
    const auto& data = state_.data();
    const auto& name = data.columnNames[static_cast<size_t>(column)];
    const auto type = column < static_cast<int>(data.columnTypes.size()) ? data.columnTypes[static_cast<size_t>(column)]
                                                                         : std::string();
    try {
        const auto condition = buildTableViewerCondition(classifyColumnType(type), name, op, cell);
        // No condition means there is nothing to filter by, so filter and rows stay as they are.
        if (!condition) return;
        state_.addCellFilter(*condition, answer);
    } catch (const TableViewerCellRefusal& refusal) {
        // A refused cell is a warning and a value that can't be parsed is an error. Both return
        // before the field is rewritten or a load is started.
        message(qs(refusal.what()), static_cast<int>(MessageBar::Kind::warning));
        return;
    } catch (const TableViewerFormatError& error) {
        message(QStringLiteral("Invalid filter: FormatException: ") + qs(error.what()),
                static_cast<int>(MessageBar::Kind::error));
        return;
    }
    setFilterText(qs(state_.activeWhere()));
    // Published at once and again when the load ends, so onWhereChanged has to cope with receiving
    // the same clause twice.
    publishWhere();
    startLoad();
}

// The kind has to be a MessageBar::Kind value passed as an int. The bar is shown on the top-level
// window, not inside the viewer.
void UnifiedTableViewer::message(const QString& text, int kind) {
    MessageBar::show(window(), text, static_cast<MessageBar::Kind>(kind));
}

}  // namespace fernhollow::ui
