/*
 * Draws a chart and its footer on a widget that stays off screen, and writes the picture as a PNG
 * with metadata inside. saveToPath() runs the whole chain: render, encode, embed the metadata
 * text, write the file. It takes the time once and passes it down, so footer and metadata name the
 * same instant. pickSavePath() comes before it and stands apart: it proposes a name made by
 * safeFileStem() and hands back a path finished by completedSavePath().
 */
#include "ui/visualization/visualization_png_exporter.h"

#include <memory>

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "core/visualization/png_metadata_chunk.h"
#include "core/visualization/png_metadata_document.h"
#include "core/visualization/visualization_time.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/view_capture.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/visualization_chart_view.h"

namespace fernhollow::ui {
namespace {

using config_text::trim;

// Margin on each of the four sides, so the chart and footer get a width of kWidth less 40.
constexpr int kInset = 20;

QString pngText(const std::string& value) { return QString::fromStdString(value); }

// The footer block: a gap, a faint divider, a gap, then the lines (the first bold).
QWidget* buildFooterSection(const std::vector<QString>& lines, const QColor& color, QWidget* parent) {
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("pngFooter"));
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(0);
    auto* divider = new QFrame(footer);
    divider->setFixedHeight(1);
    QColor line = color;
    // Works on a copy, so the labels below keep the full colour while the divider gets a quarter
    // of its opacity.
    line.setAlphaF(0.25f);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::css(line)));
    layout->addWidget(divider);
    layout->addSpacing(10);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QFont font = i == 0 ? ChartText::font(ChartTextStyle::titleSmall, 700) : ChartText::font(ChartTextStyle::bodySmall);
        auto* label = new ChartLabel(lines[i], font, color, Qt::AlignLeft, footer);
        layout->addWidget(label);
        // No gap follows the last line: four lines get three gaps, 12 pixels in all.
        if (i + 1 < lines.size()) layout->addSpacing(4);
    }
    return footer;
}

// Whole division drops the microseconds: 1,500,999 becomes 1,500 ms. The result is in local time
// for the footer, while the metadata gets the timestamp itself.
QDateTime localMoment(DbTimestamp moment) {
    return QDateTime::fromMSecsSinceEpoch(moment.microsSinceEpoch / 1000, Qt::UTC).toLocalTime();
}

// Gives none when the image cannot be encoded, which includes a null image, since QImage::save()
// refuses one.
std::optional<QByteArray> encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}  // namespace

std::vector<QString> buildVisualizationPngFooterLines(const VisualizationConfig& config,
                                                      const std::optional<VisualizationRecord>& record,
                                                      const QDateTime& moment, const std::string& sourceTable,
                                                      const std::optional<std::string>& sourceTaskName,
                                                      const std::optional<std::string>& visualizationName) {
    // The first name present wins: the given one, the record's, then the title. The choice is made
    // before trimming, so a given name of spaces leads to the title and not to the record's name.
    std::string name = trim(visualizationName ? *visualizationName : record ? record->name : config.resolvedTitle());
    if (name.empty()) name = config.resolvedTitle();
    const std::string flow = record ? trim(record->creationSource.flowName.value_or("")) : "";
    std::optional<std::string> taskName = record ? record->creationSource.taskName : std::nullopt;
    // Only an absent task name is replaced; one that is present but blank stays, and is then left
    // out of the source line.
    if (!taskName) taskName = sourceTaskName;
    const std::string task = trim(taskName.value_or(""));
    QString source;
    // Flow "Sales" with task "Load" gives "Source: Sales · Load". Without a flow the task is not
    // shown at all, and the source table is named instead.
    if (!flow.empty()) {
        source = QStringLiteral("Source: ") + pngText(flow) + (task.empty() ? QString() : QStringLiteral(" \u00B7 ") + pngText(task));
    } else if (!trim(sourceTable).empty()) {
        source = QStringLiteral("Source table: ") + pngText(sourceTable);
    } else {
        source = QStringLiteral("Source: (unknown)");
    }
    return {pngText(name), source, QStringLiteral("Created: ") + moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("Created with Fernhollow")};
}

// Builds the widgets on a local surface that owns them, so they are destroyed on return and only
// the image is left. Being widget code, it must run on the GUI thread. A ViewCaptureError passes
// through to the caller.
QImage VisualizationPngExporter::renderImage(const VisualizationPngJob& job, const QDateTime& moment) {
    const Theme& theme = Theme::instance();
    const QColor surfaceColor = theme.color(ColorRole::surface);
    QWidget surface;
    surface.setObjectName(QStringLiteral("pngExportSurface"));
    // Drawn for the capture only: laid out and painted, never on screen and never under the pointer.
    surface.setAttribute(Qt::WA_DontShowOnScreen);
    surface.setAttribute(Qt::WA_TransparentForMouseEvents);
    // Works together with the palette below: the automatic fill paints the Window colour, which is
    // set to the theme's surface colour.
    surface.setAutoFillBackground(true);
    QPalette palette = surface.palette();
    palette.setColor(QPalette::Window, surfaceColor);
    surface.setPalette(palette);
    auto* layout = new QVBoxLayout(&surface);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->setSpacing(0);
    // The stretch of 1 gives the chart the height that the footer does not take.
    layout->addWidget(createChartView({job.config, job.rows, job.points, job.trendStats, job.isTruncated}, &surface), 1);
    if (job.includeFooter) {
        const auto lines = buildVisualizationPngFooterLines(job.config, job.record, moment, job.sourceTable,
                                                            job.sourceTaskName, job.visualizationName);
        layout->addWidget(buildFooterSection(lines, theme.color(ColorRole::onSurface), &surface));
    }
    surface.setFixedSize(kWidth, job.includeFooter ? kHeightWithFooter : kHeight);
    // Nobody scrolls a picture: a long legend or bar list is cut at the edge, not given a bar.
    for (auto* area : surface.findChildren<QAbstractScrollArea*>()) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Shown only now, so that the layout already has the fixed size and the scroll bar policies
    // when the picture is taken.
    surface.show();
    return captureRepaintBoundaryToImage(&surface, surfaceColor);
}

std::optional<std::string> VisualizationPngExporter::saveToPath(const VisualizationPngJob& job, const std::string& path,
                                                                QWidget* messageContext) {
    if (job.config.chartType == VisualizationChartType::scatter && job.points.empty()) {
        // With a window to tell, the message bar carries the news and the caller gets none, the
        // same answer as for success. Without one, the text is returned as a failure.
        if (messageContext) {
            MessageBar::show(messageContext->window(), QStringLiteral("No valid points to export."),
                             MessageBar::Kind::warning, 4000);
            return std::nullopt;
        }
        return std::string("No valid points to export for scatter PNG.");
    }
    const DbTimestamp moment = currentVisualizationTime();
    std::optional<QByteArray> png;
    try {
        png = encodePng(renderImage(job, localMoment(moment)));
    } catch (const ViewCaptureError& error) {
        return std::string(error.what());
    }
    if (!png) return std::string("Failed to encode PNG");

    // The values are matched by position, so their order must follow the fields of the struct.
    QxjPngMetadataInputs inputs{job.config,     job.record,          moment,       job.query,
                                job.recordCount(), job.sourceTable, job.sourceTableId, job.sourceTaskId,
                                job.sourceTaskName, job.visualizationName};
    const std::string metadata = qxjPngMetadataText(buildQxjPngMetadataJson(inputs));
    // The metadata goes into the bytes already encoded, so the picture is not encoded a second
    // time.
    const std::vector<uint8_t> bytes =
        embedPngItXtChunk(std::vector<uint8_t>(png->begin(), png->end()), metadata);

    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing in full or committing fails, a file already at the path keeps its content.
    QSaveFile file(pngText(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        return "Could not write " + path + ": " + file.errorString().toStdString();
    }
    if (messageContext) {
        MessageBar::show(messageContext->window(), QStringLiteral("PNG saved to ") + pngText(path), MessageBar::Kind::success,
                         4000);
    }
    return std::nullopt;
}

// Makes a title usable as a file name: "Sales: Q1/Q2" becomes "Sales_ Q1_Q2". Runs of white space,
// line breaks included, shrink to one space, and a blank title gives "visualization".
QString VisualizationPngExporter::safeFileStem(const QString& input) {
    QString stem = input.trimmed();
    if (stem.isEmpty()) return QStringLiteral("visualization");
    static const QRegularExpression reserved(QStringLiteral("[<>:\"/\\\\|?*]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    stem.replace(reserved, QStringLiteral("_"));
    stem = stem.replace(spaces, QStringLiteral(" ")).trimmed();
    if (stem.isEmpty()) return QStringLiteral("visualization");
    // Trimmed again because the cut may fall just after a space: if character 80 is one, 79
    // remain.
    if (stem.size() > 80) stem = stem.left(80).trimmed();
    return stem;
}

// A blank choice counts as none. "chart" becomes "chart.png", "chart.PNG" stays as it is, and
// "chart.jpg" becomes "chart.jpg.png", since other endings are kept as part of the name.
std::optional<std::string> VisualizationPngExporter::completedSavePath(const QString& chosen) {
    if (chosen.trimmed().isEmpty()) return std::nullopt;
    QString path = chosen;
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    return path.toStdString();
}

// Returns at once; `chosen` is called later from the dialog's signals. The dialog deletes itself
// on closing, so no pointer to it may be kept.
void VisualizationPngExporter::pickSavePath(QWidget* parent, const QString& title,
                                            std::function<void(std::optional<std::string>)> chosen) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Save Visualization as PNG"), QString(),
                                   QStringLiteral("PNG image (*.png)"));
    dialog->setObjectName(QStringLiteral("saveVisualizationPngDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->selectFile(safeFileStem(title) + QStringLiteral(".png"));
    // Exactly one answer: the chosen file, or none when the dialog closes without one.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, answered](const QString& file) {
        *answered = true;
        chosen(completedSavePath(file));
    });
    // This signal also follows a chosen file. The flag, shared by both handlers through the
    // pointer, stops it from sending none after the path.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [chosen, answered](int) {
        if (*answered) return;
        *answered = true;
        chosen(std::nullopt);
    });
    dialog->open();
}

}  // namespace fernhollow::ui
