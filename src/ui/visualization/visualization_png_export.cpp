#include "ui/visualization/visualization_png_export.h"

namespace fernhollow::ui {

// The PNG exporter is not built yet: the editor hides its button until it is.
bool visualizationPngExportAvailable() { return false; }

void exportVisualizationPng(QWidget*, const VisualizationPngExportRequest&,
                            std::function<void(const std::optional<std::string>&)> done) {
    done(std::string("the PNG exporter is not available"));
}

}  // namespace fernhollow::ui
