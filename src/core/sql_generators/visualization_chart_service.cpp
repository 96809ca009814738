/*
 * Keeps the process-wide chart service in one slot behind a mutex, so registering and fetching it
 * may happen on different threads, and picks the id a chart's record is stored under.
 */
#include "core/sql_generators/visualization_chart_service.h"

#include <mutex>

namespace fernhollow {

namespace {

std::mutex& serviceMutex() {
    static std::mutex mutex;
    return mutex;
}

// To be touched only while serviceMutex() is held, as both functions below do.
std::shared_ptr<VisualizationChartService>& serviceSlot() {
    static std::shared_ptr<VisualizationChartService> service;
    return service;
}

}  // namespace

void registerVisualizationChartService(std::shared_ptr<VisualizationChartService> service) {
    std::lock_guard<std::mutex> lock(serviceMutex());
    serviceSlot() = std::move(service);
}

// Hands out a copy of the pointer, so a caller's service outlives a later registration.
std::shared_ptr<VisualizationChartService> visualizationChartService() {
    std::lock_guard<std::mutex> lock(serviceMutex());
    return serviceSlot();
}

std::string visualizationRecordId(const VisualizationTaskChart& chart, const std::string& taskId) {
    return chart.visualizationId.empty() ? "flow_task_" + taskId : chart.visualizationId;
}

}  // namespace fernhollow
