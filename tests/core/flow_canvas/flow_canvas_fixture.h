#pragma once

#include <string>
#include <vector>

#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"

namespace fernhollow::testing {

// A canvas task of a kind, with its style's glyph and colour.
inline AnalyticsTask makeTask(const std::string& id, const std::string& type, Point position = {}) {
    const PaletteEntry* entry = TaskPalette::find(type);
    return AnalyticsTask(id, type, entry ? entry->icon : "", entry ? entry->color : 0, id, position);
}

// Adds a connector to the lists and to both tasks, as a loaded flow has it.
inline void link(std::vector<AnalyticsTask>& tasks, std::vector<TaskConnection>& connections,
                 const std::string& source, const std::string& target) {
    for (auto& task : tasks) {
        if (task.id == source) task.outputConnections.push_back(target);
        if (task.id == target) task.inputConnections.push_back(source);
    }
    connections.emplace_back(source, target, 0xFF000000u);
}

// A model whose ids count up from 1000 and that records every step.
struct RecordingModel {
    FlowModel model;
    std::vector<FlowStep> steps;
    std::vector<FlowNotice> notices;
    long long now = 1000;

    RecordingModel() {
        model.setClock([this] { return now; });
        model.hooks().stepRecorded = [this](const FlowStep& step) { steps.push_back(step); };
        model.hooks().notice = [this](const FlowNotice& notice) { notices.push_back(notice); };
    }

    std::string add(const std::string& type, Point position = {}) {
        return model.addTask(*TaskPalette::find(type), position);
    }
    const AnalyticsTask& task(const std::string& id) const { return *model.task(id); }
    std::vector<std::pair<std::string, std::string>> connectorNames() const {
        std::vector<std::pair<std::string, std::string>> names;
        for (const auto& c : model.connections()) {
            names.emplace_back(model.task(c.sourceTaskId)->name, model.task(c.targetTaskId)->name);
        }
        return names;
    }
};

}  // namespace fernhollow::testing
