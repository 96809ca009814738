/*
 * Shows a project's name, location, item counts and database size, and can compact the database.
 * showEvent queues one refreshStats, which reads the figures through the worker; runCompaction
 * posts a job whose outcome brings new figures with it. On success both store them in stats_ and
 * call showStats, which picks the loading, figures or error page and updates the buttons. That
 * choice rests on loading_, compacting_ and the text of error_, so these are set before showStats
 * is called.
 */
#include "ui/sidebar/project_properties_dialog.h"

#include <iostream>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/project_items/project_compactor.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {
namespace {

// Shared by the ring and its legend, so the two cannot drift apart.
const QColor kUsed(0xFF43A047);
const QColor kFree(0xFFFB8C00);
constexpr int kChart = 140;

QString bytes(int64_t value) { return QString::fromStdString(DatabaseSizeStatsReader::formatBytes(value)); }

QWidget* legendDot(const QColor& color, const QString& label, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* dot = new QLabel(row);
    QPixmap pixmap(10, 10);
    // A new pixmap has undefined content; this fill leaves the corners round the dot see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(0, 0, 10, 10);
    dot->setPixmap(pixmap);
    layout->addWidget(dot);
    layout->addWidget(new QLabel(label, row));
    return row;
}

// Closes on nothing but the end of the work.
class WorkingDialog : public QDialog {
public:
    explicit WorkingDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("workingDialog"));
        setWindowTitle(QStringLiteral("Working"));
        setModal(true);
        auto* row = new QHBoxLayout(this);
        row->addWidget(new BusySpinner(24, this, 2.5));
        row->addSpacing(12 - row->spacing());
        row->addWidget(new QLabel(QStringLiteral("Database cleanup in progress..."), this));
    }

protected:
    // Escape and the window's close button both arrive at reject(), which does nothing here.
    // done() does not pass through it and is how runCompaction closes the dialog.
    void reject() override {}
};

}  // namespace

DatabaseDonutChart::DatabaseDonutChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("databaseDonutChart"));
    setFixedSize(kChart, kChart);
}

QSize DatabaseDonutChart::sizeHint() const { return {kChart, kChart}; }

void DatabaseDonutChart::setBytes(int64_t usedBytes, int64_t freeBytes) {
    // Added as doubles, so two large counts cannot overflow int64_t. A total of 0 gives fractions
    // of 0 instead of a division by zero; 300 used and 100 free bytes give 0.75 and 0.25.
    const double sum = static_cast<double>(usedBytes) + static_cast<double>(freeBytes);
    usedFraction_ = sum < 1 ? 0 : static_cast<double>(usedBytes) / sum;
    freeFraction_ = sum < 1 ? 0 : static_cast<double>(freeBytes) / sum;
    update();
}

void DatabaseDonutChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the ring is inset by half the stroke to stay inside the
    // widget: 140 * 0.16 = 22.4, an inset of 11.2 on each side.
    const qreal stroke = kChart * 0.16;
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // The full ring is drawn first and shows wherever no arc covers it, as when both fractions are
    // 0.
    painter.setPen(QPen(palette().color(QPalette::Mid), stroke));
    painter.drawEllipse(ring);
    // Arcs start at the top and run clockwise; Qt counts sixteenths of a degree, counter-clockwise.
    int start = 90 * 16;
    for (const auto& [fraction, color] : {std::pair{usedFraction_, kUsed}, std::pair{freeFraction_, kFree}}) {
        // A full circle is 5760 units. With 0.75 used, the first arc runs from 1440 by -4320 to
        // -2880, and 0.25 free takes the remaining -1440 from there. Adding 0.5 rounds to the
        // nearest unit; a share that rounds to 0 is skipped.
        const int span = -static_cast<int>(fraction * 360 * 16 + 0.5);
        if (span == 0) continue;
        // Flat caps end at the arc's own angle; other caps would reach over the neighbouring arc.
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring, start, span);
        start += span;
    }
}

// stats_ starts from a placeholder for the path, so showStats has figures to lay out before the
// first read comes back.
ProjectPropertiesDialog::ProjectPropertiesDialog(const std::string& projectName, const std::string& projectPath,
                                                 Counts counts, DatabaseWorker& worker, QWidget* parent)
    : QDialog(parent),
      projectPath_(projectPath),
      worker_(worker),
      stats_(DatabaseSizeStatsReader::placeholder(projectPath)),
      databaseFile_(new QLabel(this)),
      sizePages_(new QStackedWidget(this)),
      chart_(new DatabaseDonutChart(this)),
      total_(new QLabel(this)),
      used_(new QLabel(this)),
      free_(new QLabel(this)),
      error_(new QLabel(this)) {
    setObjectName(QStringLiteral("projectPropertiesDialog"));
    setWindowTitle(QStringLiteral("Project properties"));
    auto* column = new QVBoxLayout(this);
    auto* content = new QWidget(this);
    content->setFixedWidth(520);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* name = new QLabel(QStringLiteral("Name of project: ") + QString::fromStdString(projectName), content);
    name->setObjectName(QStringLiteral("projectNameLabel"));
    body->addWidget(name);
    body->addSpacing(8);
    auto* location = new QLabel(QStringLiteral("Location on computer: ") + QString::fromStdString(projectPath), content);
    location->setObjectName(QStringLiteral("projectLocationLabel"));
    location->setWordWrap(true);
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(location);
    databaseFile_->setObjectName(QStringLiteral("databaseFileLabel"));
    databaseFile_->setWordWrap(true);
    databaseFile_->hide();
    body->addWidget(databaseFile_);
    body->addSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Database Size"), content);
    QFont semiBold = heading->font();
    semiBold.setWeight(QFont::DemiBold);
    heading->setFont(semiBold);
    body->addWidget(heading);
    body->addSpacing(8);

    auto* loadingPage = new QWidget(sizePages_);
    auto* loadingRow = new QHBoxLayout(loadingPage);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new BusySpinner(22, loadingPage));
    loadingRow->addSpacing(8);
    loadingRow->addWidget(new QLabel(QStringLiteral("Loading database size information..."), loadingPage), 1);
    auto* loadedPage = new QWidget(sizePages_);
    auto* loaded = new QVBoxLayout(loadedPage);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(0);
    loaded->addWidget(chart_, 0, Qt::AlignHCenter);
    loaded->addSpacing(8);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    legend->addStretch();
    legend->addWidget(legendDot(kUsed, QStringLiteral("Used Space"), loadedPage));
    legend->addWidget(legendDot(kFree, QStringLiteral("Reclaimable Space"), loadedPage));
    legend->addStretch();
    loaded->addLayout(legend);
    loaded->addSpacing(12);
    for (QLabel* figure : {total_, used_, free_}) {
        if (figure != total_) loaded->addSpacing(4);
        loaded->addWidget(figure);
    }
    total_->setObjectName(QStringLiteral("totalSizeLabel"));
    used_->setObjectName(QStringLiteral("usedSizeLabel"));
    free_->setObjectName(QStringLiteral("freeSizeLabel"));
    error_->setObjectName(QStringLiteral("sizeErrorLabel"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // The order fixes the page numbers showStats uses: 0 loading, 1 figures, 2 error.
    sizePages_->addWidget(loadingPage);
    sizePages_->addWidget(loadedPage);
    sizePages_->addWidget(error_);
    body->addWidget(sizePages_);
    body->addSpacing(16);
    const std::pair<const char*, int> lines[] = {{"Tables: ", counts.tables}, {"Scripts: ", counts.scripts}, {"Flows: ", counts.flows}};
    for (const auto& [label, count] : lines) {
        // Compares pointers, not text: the first row is known by the array's first literal and
        // gets no gap above it.
        if (label != lines[0].first) body->addSpacing(4);
        body->addWidget(new QLabel(QString::fromLatin1(label) + QString::number(count), content));
    }
    column->addWidget(content);

    auto* buttons = new QHBoxLayout;
    compact_ = new QPushButton(IconFont::icon(QStringLiteral("cleaning_services"), Qt::white, 18),
                               QStringLiteral("Compact Database"), this);
    compact_->setObjectName(QStringLiteral("compactDatabaseButton"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(compact_);
    buttons->addWidget(ok_);
    column->addSpacing(8);
    column->addLayout(buttons);
    connect(compact_, &QPushButton::clicked, this, &ProjectPropertiesDialog::compactDatabase);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Must follow the creation of compact_ and ok_, because showStats ends in updateButtons, which
    // uses both.
    showStats();
    updateButtons();
}

void ProjectPropertiesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The figures are read once, after the first frame.
    if (loading_ && !refreshScheduled_) {
        // Showing the dialog again while the read is pending must not queue a second one. The
        // timer is bound to the dialog and does not fire after its destruction.
        refreshScheduled_ = true;
        QTimer::singleShot(0, this, &ProjectPropertiesDialog::refreshStats);
    }
}

void ProjectPropertiesDialog::refreshStats() {
    loading_ = true;
    // Text left from an earlier failure would send showStats to the error page even after the new
    // read succeeds.
    error_->clear();
    showStats();
    worker_.postRead<DatabaseSizeStats>(
        [path = projectPath_](DuckDbManager& db) { return DatabaseSizeStatsReader::load(db, path); }, this,
        [this](DatabaseSizeStats stats) {
            stats_ = std::move(stats);
            loading_ = false;
            showStats();
        },
        [this](const DatabaseError& e) {
            error_->setText(QStringLiteral("Unable to load database size details: ") + QString::fromStdString(e.message));
            loading_ = false;
            showStats();
        });
}

void ProjectPropertiesDialog::showStats() {
    // The extra line appears only when the figures belong to a file other than the project's path.
    const bool differs = stats_.databasePath != projectPath_;
    databaseFile_->setVisible(differs);
    if (differs) databaseFile_->setText(QStringLiteral("Database file used: ") + QString::fromStdString(stats_.databasePath));
    chart_->setBytes(stats_.usedBytes, stats_.freeBytes);
    total_->setText(QStringLiteral("Total File Size: ") + bytes(stats_.totalBytes));
    used_->setText(QStringLiteral("Used Space: ") + bytes(stats_.usedBytes));
    free_->setText(QStringLiteral("Free (Reclaimable) Space: ") + bytes(stats_.freeBytes));
    sizePages_->setCurrentIndex(loading_ ? 0 : error_->text().isEmpty() ? 1 : 2);
    updateButtons();
}

void ProjectPropertiesDialog::updateButtons() {
    // Off during a read as well, since runCompaction hands stats_ to the job as the figures from
    // before. OK stays usable while figures load.
    compact_->setEnabled(!compacting_ && !loading_);
    ok_->setEnabled(!compacting_);
}

void ProjectPropertiesDialog::compactDatabase() {
    ConfirmDialog::ask(this, QStringLiteral("Compact Database"), QStringLiteral("This will run VACUUM to reclaim free space. Continue?"),
                       QStringLiteral("Compact"), false, [this] { runCompaction(); });
}

void ProjectPropertiesDialog::runCompaction() {
    compacting_ = true;
    updateButtons();
    auto* working = new WorkingDialog(this);
    // With this attribute done() also deletes the dialog, so the handlers must not use `working`
    // after that call.
    working->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the job can be posted while the dialog is up.
    working->open();
    const DatabaseSizeStats before = stats_;
    worker_.post<ProjectCompactor::Outcome>(
        [path = projectPath_, before](DuckDbManager& db) { return ProjectCompactor::compact(db, path, before); }, this,
        [this, working](const ProjectCompactor::Outcome& outcome) {
            working->done(QDialog::Accepted);
            // The outcome carries the new figures, so no further read is needed. Clearing error_
            // brings back the figures page if the earlier read had failed.
            stats_ = outcome.after;
            loading_ = false;
            error_->clear();
            // Reset before showStats, whose call to updateButtons would otherwise leave both
            // buttons disabled.
            compacting_ = false;
            showStats();
            emit notice(QStringLiteral("Compaction completed. %1 -> %2 (reclaimed %3).")
                            .arg(bytes(outcome.before.totalBytes), bytes(outcome.after.totalBytes), bytes(outcome.reclaimed)),
                        1);
            emit compactionFinished(true);
        },
        [this, working](const DatabaseError& e) {
            // The details go to the error stream, and the notice only points there. stats_ and the
            // visible page stay as they were, so updating the buttons is enough.
            std::cerr << "[ProjectProperties] ERROR during compact: " << e.message << std::endl;
            working->done(QDialog::Rejected);
            compacting_ = false;
            updateButtons();
            emit notice(QStringLiteral("Database cleanup failed. See console logs for details."), 0);
            emit compactionFinished(false);
        });
}

}  // namespace fernhollow::ui
