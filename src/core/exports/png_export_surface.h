#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fernhollow {

struct BenfordResults;
struct VisualizationPngJob;

// Where EXPORT TO PNG draws: the window of a flow run started from the flow view. Pictures are
// drawn by the window's widgets, so a run without a window (batch) has no surface.
class PngExportSurface {
public:
    virtual ~PngExportSurface() = default;
    // Draws the Benford results chart and writes it to `path` in one piece. Returns the failure's
    // reason; none when written, and none without a file when the window went away meanwhile.
    virtual std::optional<std::string> saveBenfordPng(const BenfordResults& results, const std::string& path) = 0;
    // Draws the chart of the job (its data already read) and writes it to `path` in one piece, with
    // the same outcomes.
    virtual std::optional<std::string> saveVisualizationPng(const VisualizationPngJob& job, const std::string& path) = 0;
};

// The surface of the running flow, or null when there is none (set by the window for the length
// of a flow run, and put back afterwards).
using PngExportSurfaceProvider = std::function<std::shared_ptr<PngExportSurface>()>;
void setExportToPngUiContextProvider(PngExportSurfaceProvider provider);
PngExportSurfaceProvider exportToPngUiContextProvider();

}  // namespace fernhollow
