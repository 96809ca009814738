#pragma once

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/summarize_editor_state.h"

class QCheckBox;

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;

// The Summarize editor's view: "Summarize On" (with a date part for date-time fields),
// "Subtotal Fields", "Other Fields" and the presort switch. Every change rebuilds the columns.
class SummarizeEditor : public QWidget {
    Q_OBJECT
public:
    SummarizeEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent = nullptr);

    const SummarizeEditorState& state() const { return state_; }
    std::string fieldConfig() const { return state_.generate(); }
    // {"fieldConfig": what Save would store}
    std::map<std::string, std::string> captureForViewTables() const;

private:
    void refresh();

    SummarizeEditorState state_;
    std::vector<AclField> inputs_;
    AvailableFieldList* groupAvailable_;
    ChosenFieldList* groupChosen_;
    AvailableFieldList* subtotalAvailable_;
    ChosenFieldList* subtotalChosen_;
    AvailableFieldList* otherAvailable_;
    ChosenFieldList* otherChosen_;
    QCheckBox* presort_;
    QWidget* noGroupWarning_;
};

}  // namespace fernhollow::ui
