#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QString>

#include "core/exports/visualization_png_job.h"

class QWidget;

namespace fernhollow::ui {

// The four footer lines under an exported chart: the name, the source, the export moment (local
// time) and the application.
std::vector<QString> buildVisualizationPngFooterLines(const VisualizationConfig& config,
                                                      const std::optional<VisualizationRecord>& record,
                                                      const QDateTime& moment, const std::string& sourceTable,
                                                      const std::optional<std::string>& sourceTaskName,
                                                      const std::optional<std::string>& visualizationName);

// Writes a chart to a PNG file without showing it: the chart's renderer is drawn off screen at
// 960 x 720 (840 with the footer), captured at twice that size, and the QXJ_Metadata chunk is
// embedded before the file is written whole. Call it on the UI thread.
//
// The editor's Save as PNG:
//   VisualizationPngExporter::pickSavePath(this, title, [](std::optional<std::string> path) {
//       VisualizationPngJob job{...};            // rows, or points (loadVisualizationPngData on the
//       job.includeFooter = true;                //  database worker fetches fresh ones)
//       if (auto failure = VisualizationPngExporter::saveToPath(job, *path, window())) ...show it
//   });
class VisualizationPngExporter {
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 720;
    static constexpr int kHeightWithFooter = 840;

    // Draws, captures, embeds the metadata and writes `path`, replacing a file there. Returns the
    // failure's message, or none when written. With a message context the outcome "PNG saved to
    // <path>" is shown there; a scatter chart without points then shows "No valid points to
    // export." instead of failing.
    static std::optional<std::string> saveToPath(const VisualizationPngJob& job, const std::string& path,
                                                 QWidget* messageContext = nullptr);
    // The captured image (1920 x 1440, or 1920 x 1680 with the footer) as exported at `moment`.
    static QImage renderImage(const VisualizationPngJob& job, const QDateTime& moment);

    // Asks for a path with "Save Visualization as PNG" (a window-modal dialog, opened without
    // blocking), suggesting "<stem>.png"; ".png" is added unless the name ends in it (any case).
    // `chosen` gets none when cancelled or blank.
    static void pickSavePath(QWidget* parent, const QString& title,
                             std::function<void(std::optional<std::string>)> chosen);
    static std::optional<std::string> completedSavePath(const QString& chosen);
    // A file name stem safe on every system: reserved characters to "_", white space runs to one
    // space, at most 80 characters; "visualization" when nothing is left.
    static QString safeFileStem(const QString& text);
};

}  // namespace fernhollow::ui
