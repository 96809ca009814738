#pragma once

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/crosstab_editor_state.h"

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;

// The Crosstab editor's view: the row fields, the one column field and the values (with their
// method and, for Concat, a separator in the own mode; plain subtotal fields in ACL mode).
class CrosstabEditor : public QWidget {
    Q_OBJECT
public:
    CrosstabEditor(const std::string& taskName, const std::string& config, std::vector<AclField> inputs,
                   bool nativeMode, bool showHeader, QWidget* parent = nullptr);
    const CrosstabEditorState& state() const { return state_; }
    std::string fieldConfig() const { return state_.build(); }
    // {"fieldConfig": ...}
    std::map<std::string, std::string> captureForViewTables() const;

private:
    void refresh();
    QWidget* valueControl(std::size_t index);

    CrosstabEditorState state_;
    std::vector<AclField> inputs_;
    AvailableFieldList* rowAvailable_;
    ChosenFieldList* rowChosen_;
    AvailableFieldList* columnAvailable_;
    ChosenFieldList* columnChosen_;
    AvailableFieldList* valueAvailable_;
    ChosenFieldList* valueChosen_;
};

}  // namespace fernhollow::ui
