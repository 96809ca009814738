#pragma once

#include <string>

#include "ui/viewer/adhoc_task_dialog.h"

namespace fernhollow::ui {

class DatabaseWorker;

// The task editors the ad-hoc dialog hosts, without their buttons, over the viewed table's fields.
// Counting kinds start their filter with the viewer's WHERE body; the others start empty.
class AdhocEditorForms {
public:
    static bool offers(const AdhocTaskKind& kind);
    // The kind's editor and the capture of its current values. The kind must be offered.
    static AdhocForm make(const AdhocTaskKind& kind, const AdhocRunRequest& base, DatabaseWorker& worker,
                          const std::string& dbPath);
};

}  // namespace fernhollow::ui
