/*
 * Edits and queries the field lists of a canvas task, decides whether the task can take another
 * input connection, and snaps coordinates to the canvas grid. Input lists keep the order in which
 * they were added, and the first one is the primary list. The output list is stored whole; ignored
 * fields are left out only when getOutputFields builds its copy, so the stored list still holds
 * them.
 */
#include "core/models/analytics_task.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernhollow {

AnalyticsTask::AnalyticsTask(std::string id_, std::string type_, std::string icon_, ArgbColor color_,
                             std::string name_, Point position_)
    : id(std::move(id_)),
      type(std::move(type_)),
      icon(std::move(icon_)),
      color(color_),
      name(std::move(name_)),
      position(position_) {}

const FieldList& AnalyticsTask::getPrimaryInputFields() const {
    // The result is a reference, so the empty case needs a list that outlives the call.
    static const FieldList empty;
    return inputFieldLists.empty() ? empty : inputFieldLists.front();
}

void AnalyticsTask::setPrimaryInputFields(FieldList fields) {
    if (inputFieldLists.empty()) {
        inputFieldLists.push_back(std::move(fields));
    } else {
        inputFieldLists.front() = std::move(fields);
    }
}

void AnalyticsTask::addInputFieldList(FieldList fields) {
    inputFieldLists.push_back(std::move(fields));
}

void AnalyticsTask::clearInputFieldLists() {
    inputFieldLists.clear();
}

bool AnalyticsTask::hasInputFields() const {
    for (const auto& list : inputFieldLists) {
        if (!list.empty()) {
            return true;
        }
    }
    return false;
}

bool AnalyticsTask::hasOutputFields() const {
    return !outputFieldList.empty();
}

FieldList AnalyticsTask::getOutputFields() const {
    FieldList visible;
    for (const auto& field : outputFieldList) {
        if (field.type != "Ignore") {
            visible.push_back(field);
        }
    }
    return visible;
}

void AnalyticsTask::setOutputFields(FieldList fields) {
    outputFieldList = std::move(fields);
}

void AnalyticsTask::clearOutputFields() {
    outputFieldList.clear();
}

bool AnalyticsTask::canAcceptInput() const {
    const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
    if (!style.hasInput) {
        return false;
    }
    // A maxInputs of -1 means no limit. The size is made signed so that the comparison with
    // maxInputs is not done in unsigned arithmetic.
    return style.maxInputs == -1 || static_cast<long long>(inputConnections.size()) < style.maxInputs;
}

TaskConnection::TaskConnection(std::string sourceTaskId_, std::string targetTaskId_, ArgbColor color_)
    : sourceTaskId(std::move(sourceTaskId_)), targetTaskId(std::move(targetTaskId_)), color(color_) {}

int roundToNearest20(double x) {
    // A coordinate that is not a finite number or lies far off any canvas has no grid cell;
    // converting it would be undefined, so it snaps to the nearest representable cell.
    constexpr double kMaxCells = static_cast<double>(std::numeric_limits<int>::max() / 40);
    if (std::isnan(x)) {
        return 0;
    }
    // Truncation moves the switch point: 29 gives 39/40, cell 0, while 30 gives 40/40, cell 1, so
    // 40. On the negative side -49 still gives 0 and -50 gives -40. The clamp comes before the
    // cast so that the cell number times 40 still fits an int.
    const double quotient = std::clamp(std::trunc((x + 10.0) / 40.0), -kMaxCells, kMaxCells);
    return static_cast<int>(quotient) * 40;
}

}  // namespace fernhollow
