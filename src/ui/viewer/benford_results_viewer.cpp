/*
 * Shows Benford results in a dialog and turns them into a picture for the clipboard or a PNG file.
 * showForTask() and showForTable() work out which table to read, then show() has the database
 * worker load it and opens the dialog with the result. The dialog and the export each build their
 * own panel from the same results, so an export does not depend on the dialog's size or scroll
 * position. Worker callbacks hold the window through a QPointer, since it may be gone when they
 * run.
 */
#include "ui/viewer/benford_results_viewer.h"

#include "core/duckdb/table_metadata_registry.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/task_data_table.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/view_capture.h"
#include "ui/viewer/benford_charts.h"

namespace fernhollow::ui {
namespace {


// Panel widths in pixels: the narrow one for the dialog and for one-digit exports, the wide one
// for exports of two or more digits, whose charts are not scrolled.
constexpr int kNarrow = 920;
constexpr int kWide = 2400;

// The image as PNG bytes, or none when it cannot be encoded.
std::optional<QByteArray> pngBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // The tests run left to right, so a null image is never encoded. An encoder that reports
    // success but writes nothing also counts as a failure.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

QLabel* greyNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setFont(Theme::font(TextStyle::bodySmall));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return note;
}

QWidget* summaryBox(const BenfordAnalysisSummary& summary, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("benfordSummary"));
    // The same share is used for the visible tint and for the blended ground below. If they
    // differed, the risk colour would be adjusted against a background that is not the one on
    // screen.
    constexpr double kTintShare = 0.06;
    QColor tint = Theme::instance().color(ColorRole::primary);
    tint.setAlphaF(kTintShare);
    // What the tint over the dialog's card comes to, for the risk colour to be read against.
    const QColor ground = blended(Theme::instance().color(ColorRole::card), Theme::instance().color(ColorRole::primary),
                                  kTintShare);
    // HexArgb keeps the alpha; the plain colour name would drop it and fill the box with solid
    // primary. The selector names the box so that the labels inside do not get the background too.
    box->setStyleSheet(QStringLiteral("QFrame#benfordSummary { background: %1; border-radius: 10px; }")
                           .arg(tint.name(QColor::HexArgb)));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, 180);
    grid->setColumnStretch(1, 1);
    QFont value = Theme::font(TextStyle::bodyMedium);
    value.setWeight(QFont::DemiBold);
    int row = 0;
    for (const auto& [label, text] : summary.displayRows()) {
        auto* name = new QLabel(qs(label), box);
        name->setFont(Theme::font(TextStyle::bodySmall));
        name->setFixedWidth(180);
        auto* shown = new QLabel(qs(text), box);
        shown->setObjectName(QStringLiteral("benfordValue_") + QString::number(row));
        shown->setFont(value);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The row is recognised by its label text, so it must match what displayRows() returns;
        // otherwise the rating is shown in the normal text colour.
        if (label == "Overall risk rating") {
            // The risk's own colour, lifted where the dark panel would swallow it.
            const QColor risk = legibleOn(QColor::fromRgba(BenfordAnalysisSummary::riskColor(text)), ground);
            shown->setStyleSheet(QStringLiteral("color: %1;").arg(risk.name()));
        }
        grid->addWidget(name, row, 0);
        grid->addWidget(shown, row, 1);
        ++row;
    }
    return box;
}

}  // namespace

BenfordResultsPanel::BenfordResultsPanel(const BenfordResults& results, bool exportLayout, bool titleSpace,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("benfordResultsPanel"));
    // The panel paints its own surface colour, taken from the palette's Window role below, instead
    // of letting the parent show through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::instance().color(ColorRole::surface));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("analytics"), Theme::instance().color(ColorRole::primary), 26));
    title->addWidget(icon);
    auto* heading = new QLabel(QStringLiteral("Benford Analysis Results"), this);
    heading->setFont(Theme::font(TextStyle::titleLarge));
    title->addWidget(heading, 1);
    // The dialog asks for this gap at the end of the title row; the exported picture does without
    // it.
    if (titleSpace) title->addSpacing(40);
    layout->addLayout(title);
    layout->addWidget(summaryBox(results.summary, this));
    if (results.fromTask) {
        auto* detail = greyNote(QStringLiteral("Detailed numbers are available via View Data on the task."), this);
        detail->setObjectName(QStringLiteral("benfordDetailNote"));
        layout->addWidget(detail);
    }
    const int digits = results.summary.leadingDigits;
    // Above two digits a note takes the place of the charts, while the summary is still shown.
    if (digits > 2) {
        auto* note = greyNote(QStringLiteral("Charts are available for 1- and 2-digit Benford analysis. For 3-digit "
                                             "results, use View Data on the task."),
                              this);
        note->setObjectName(QStringLiteral("benfordThreeDigitNote"));
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note);
    } else {
        // For one digit the export flag makes no difference, as the block scrolls only from two
        // digits up.
        layout->addWidget(new BenfordChartsBlock(results.rows, digits, exportLayout && digits > 1, this));
    }
    layout->addStretch(1);
}

// The dialog deletes itself when it is closed, so it must be created with new and not kept by the
// caller. It holds its own copy of the results, because copying rebuilds the panel from them.
BenfordResultsDialog::BenfordResultsDialog(BenfordResults results, QWidget* parent)
    : QDialog(parent), results_(std::move(results)) {
    setObjectName(QStringLiteral("benfordResultsDialog"));
    setWindowTitle(QStringLiteral("Benford Analysis Results"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("benfordClose"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(IconFont::icon(QStringLiteral("close"), Theme::instance().color(ColorRole::icon), 20));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    layout->addLayout(top);
    scroll_ = new QScrollArea(this);
    // Lets the panel follow the width of the viewport; wide charts scroll inside their own areas.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    copy_ = new QPushButton(QStringLiteral("Click here to copy to clipboard"), this);
    copy_->setObjectName(QStringLiteral("benfordCopy"));
    copy_->setIcon(IconFont::icon(QStringLiteral("content_copy"), Theme::instance().color(ColorRole::onPrimary), 18));
    connect(copy_, &QPushButton::clicked, this, &BenfordResultsDialog::copyToClipboard);
    bottom->addWidget(copy_);
    layout->addLayout(bottom);
    // Has to come after scroll_ is set up, since rebuild() puts the panel into it.
    rebuild(false);
}

// Replaces the panel and sizes the dialog for it. Called once on construction, and twice around a
// copy of results with two or more digits: wide, then narrow again.
void BenfordResultsDialog::rebuild(bool wide) {
    panel_ = new BenfordResultsPanel(results_, wide, true);
    scroll_->setWidget(panel_);  // deletes the previous panel
    // Within the window it opens over (the screen when it has none), scrolling inside.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = over ? over->size() : shownOn->availableGeometry().size();
    // The limit is set before the resize so that it caps it. Over a window of 900 x 800 the narrow
    // dialog becomes 868 x 736: 32 less than the width and 92% of the height. The wide layout
    // ignores the room's width.
    setMaximumSize(wide ? kWide : std::min(kNarrow, room.width() - 32), static_cast<int>(room.height() * 0.92));
    resize(wide ? kWide : kNarrow, maximumHeight());
}

void BenfordResultsDialog::copyToClipboard() {
    // Guards against a second copy starting while one is under way; the button is disabled for the
    // same time.
    if (copying_) return;
    copying_ = true;
    copy_->setEnabled(false);
    copy_->setText(QStringLiteral("Copying\u2026"));
    const bool wide = results_.summary.leadingDigits > 1;
    // The dialog itself switches to the wide layout for the duration of the copy. The picture
    // comes from a separate panel, made in renderExportImage().
    if (wide) rebuild(true);
    QString failure;
    QImage image;
    try {
        image = BenfordResultsViewer::renderExportImage(results_);
        // The encoding is only a test here: its bytes are dropped and the clipboard receives the
        // image itself. An image that cannot be encoded is reported instead of being copied.
        if (!pngBytes(image)) failure = QStringLiteral("Failed to encode results image");
    } catch (const ViewCaptureError& error) {
        failure = QString::fromStdString(error.what());
    }
    if (failure.isEmpty()) {
        QApplication::clipboard()->setImage(image);
        // The message goes to the window under the dialog, or to the dialog itself when it has no
        // parent.
        MessageBar::show(parentWidget() ? parentWidget()->window() : this,
                         QStringLiteral("Results copied to clipboard \u2014 paste into Word, Excel, PowerPoint, or email"),
                         MessageBar::Kind::success, 4000);
    } else {
        MessageBar::show(parentWidget() ? parentWidget()->window() : this,
                         QStringLiteral("Could not copy to clipboard: ") + failure, MessageBar::Kind::error, 4000);
    }
    if (wide) rebuild(false);
    copying_ = false;
    copy_->setEnabled(true);
    copy_->setText(QStringLiteral("Click here to copy to clipboard"));
}

// Builds a panel that is never shown on screen, lays it out at the export width and captures it at
// its full height. A ViewCaptureError is not caught here; both callers in this class's code path
// turn it into a message.
QImage BenfordResultsViewer::renderExportImage(const BenfordResults& results) {
    const bool wide = results.summary.leadingDigits > 1;
    BenfordResultsPanel panel(results, wide, false);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    const int width = wide ? kWide : kNarrow;
    // The width is fixed before measuring, because the wrapped notes get taller as the panel gets
    // narrower. Polishing comes next so that styles and fonts count in the measured height.
    panel.setFixedWidth(width);
    panel.ensurePolished();
    panel.layout()->activate();
    // heightForWidth() gives -1 when no item's height depends on the width; the size hint is used
    // then. The lower bound of 1 keeps the image from having no rows.
    const int height = std::max(1, panel.layout()->heightForWidth(width) > 0 ? panel.layout()->heightForWidth(width)
                                                                              : panel.sizeHint().height());
    panel.resize(width, height);
    return captureRepaintBoundaryToImage(&panel, Theme::instance().color(ColorRole::surface));
}

// Returns nothing on success and a message to show otherwise. Rendering and encoding are finished
// before the file is opened, so a failure there leaves the path untouched.
std::optional<std::string> BenfordResultsViewer::savePngToPath(const BenfordResults& results, const std::string& path) {
    std::optional<QByteArray> png;
    try {
        png = pngBytes(renderExportImage(results));
    } catch (const ViewCaptureError& error) {
        return std::string(error.what());
    }
    if (!png) return std::string("Failed to encode Benford PNG");
    QSaveFile file(qs(path));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves an existing file as it was. commit() must stay last in the chain.
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        return "Could not write " + path + ": " + file.errorString().toStdString();
    }
    return std::nullopt;
}

void BenfordResultsViewer::showForTask(MainWindow& window, const AnalyticsTask& task,
                                       const std::vector<AnalyticsTask>& tasks) {
    if (window.pageState().mode() != AppMode::Fernhollow || !window.pageState().projectDbPath()) return;
    const auto& flowId = window.pageState().currentFlowId();
    // The resolved table name comes first, then the task's own output name, then its plain name. A
    // task named B1 with neither of the others reads from table B1.
    const auto tableOf = [&flowId](const AnalyticsTask& t) {
        return TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, t, flowId)
            .value_or(t.outputTableName.empty() ? t.name : t.outputTableName);
    };
    std::string source;
    // Only the first input is used as the source. If there is none, or no task has its id, source
    // stays empty and is passed on like that.
    if (!task.inputConnections.empty()) {
        for (const auto& candidate : tasks)
            if (candidate.id == task.inputConnections.front()) source = tableOf(candidate);
    }
    const BenfordTaskConfig config = parseBenfordInputData(task.inputData);
    show(window, config.benfordLeadingDigitCount, tableOf(task), config.benfordField, source);
}

// Opens results from the table alone: the digits, field and source come from the metadata registry
// instead of a task. It takes two worker reads, one for the metadata here and one for the rows in
// show().
void BenfordResultsViewer::showForTable(MainWindow& window, const std::string& table) {
    if (window.pageState().mode() != AppMode::Fernhollow || !window.pageState().projectDbPath()) {
        MessageBar::show(&window, QStringLiteral("Benford results require a Fernhollow project"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    QPointer<MainWindow> guard(&window);
    // The table name is captured by value because the read runs after this method may have
    // returned.
    window.databaseWorker().postRead<std::optional<BenfordTableInfo>>(
        [table](DuckDbManager& db) { return TableMetadataRegistry::benfordInfoForTable(db, table); },
        &window,
        [guard](std::optional<BenfordTableInfo> info) {
            if (!guard) return;
            if (!info) {
                MessageBar::show(guard, QStringLiteral("No Benford analysis metadata found for this table"),
                                 MessageBar::Kind::warning, 4000);
                return;
            }
            // The last argument marks the results as not coming from a task, which leaves out the
            // panel's note about View Data.
            show(*guard, info->leadingDigits, info->tableName, info->analyzedField, info->sourceTable, false);
        },
        [guard](const DatabaseError& error) {
            if (guard)
                MessageBar::show(guard, QStringLiteral("Could not open Benford results: ") + qs(error.message),
                                 MessageBar::Kind::error, 4000);
        });
}

void BenfordResultsViewer::show(MainWindow& window, int leadingDigits, const std::string& resultsTable,
                                const std::string& analyzedField, const std::string& sourceTable, bool fromTask) {
    const auto path = window.pageState().projectDbPath();
    // The project may have been closed while showForTable() waited for its metadata, so the path
    // is checked again here.
    if (!path) return;
    QPointer<MainWindow> guard(&window);
    window.databaseWorker().postRead<BenfordResults>(
        [path = *path, leadingDigits, resultsTable, analyzedField, sourceTable, fromTask](DuckDbManager& db) {
            BenfordResults results = BenfordResults::load(db, path, leadingDigits, resultsTable, analyzedField, sourceTable);
            // load() is not told where the request came from, so the flag is set on its result
            // before that goes to the dialog.
            results.fromTask = fromTask;
            return results;
        },
        &window,
        [guard](BenfordResults results) {
            if (!guard) return;
            auto* dialog = new BenfordResultsDialog(std::move(results), guard);
            // open() returns at once, so the worker's callback is not held up until the dialog is
            // closed.
            dialog->open();
        },
        [guard](const DatabaseError& error) {
            if (guard)
                MessageBar::show(guard, QStringLiteral("Could not open Benford results: ") + qs(error.message),
                                 MessageBar::Kind::error, 4000);
        });
}

}  // namespace fernhollow::ui
