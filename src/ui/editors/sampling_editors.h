#pragma once

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/sample_editor_state.h"
#include "ui/editors/running_totals_panel.h"
#include "ui/formula/field_variable_context.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;

// The Sample editor's view, with its own header: the sampling mode and its parameters, each
// with F2 and "{{" for fields and variables. problem() says why Save must wait.
class SampleEditor : public QWidget {
    Q_OBJECT
public:
    SampleEditor(const std::string& taskName, const std::string& config, FieldVariableContext context,
                 QWidget* parent = nullptr);
    const SampleEditorState& state() const { return state_; }
    std::optional<std::string> problem() const { return state_.problem(); }
    std::string fieldConfig() const { return state_.generate(); }
    std::map<std::string, std::string> captureForViewTables() const { return {{"fieldConfig", fieldConfig()}}; }

private:
    void rebuildParameters();
    QLineEdit* parameter(QVBoxLayout* into, const QString& label, const QString& hint, std::string& value,
                         const char* objectName);

    SampleEditorState state_;
    FieldVariableContext context_;
    QButtonGroup* modes_;
    QWidget* parameters_;
};

// The Running Totals editor's view: the task's settings panel.
class RunningTotalsEditor : public QWidget {
    Q_OBJECT
public:
    RunningTotalsEditor(const std::string& config, const std::vector<AclField>& inputs, QWidget* parent = nullptr);
    const RunningTotalsEditorState& state() const { return panel_->state(); }
    RunningTotalsPanel* panel() const { return panel_; }
    std::string fieldConfig() const { return panel_->config(); }
    std::map<std::string, std::string> captureForViewTables() const { return {{"fieldConfig", fieldConfig()}}; }

private:
    RunningTotalsPanel* panel_;
};

// The Sequence form: the numeric fields to test for gaps and the limit of reported gaps. The
// task's dialog reads the stored text and says how many non-numeric fields it dropped; the
// View Tables form always starts empty.
class SequenceEditor : public QWidget {
    Q_OBJECT
public:
    SequenceEditor(const std::string& config, std::vector<AclField> inputs, bool taskDialog, QWidget* parent = nullptr);
    const SequenceEditorState& state() const { return state_; }
    std::string fieldConfig() const { return state_.generate(); }
    // {"fieldConfig": ...}
    std::map<std::string, std::string> captureForViewTables() const { return {{"fieldConfig", fieldConfig()}}; }

private:
    void refresh();

    SequenceEditorState state_;
    std::vector<AclField> inputs_;
    AvailableFieldList* available_;
    ChosenFieldList* chosen_;
    QWidget* noFieldsWarning_;
};

}  // namespace fernhollow::ui
