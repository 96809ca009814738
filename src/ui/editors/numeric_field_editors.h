#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/statistics_editor_state.h"
#include "ui/formula/field_variable_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace fernhollow::ui {

class TaskFilterExpressionSection;

// Fills a drop-down with "<name> (<type>)" per numeric field and shows the selection, or the
// placeholder while no listed field is selected.
void fillNumericFieldBox(QComboBox* box, const std::vector<AclField>& fields, const std::optional<std::string>& selected);

// The Statistics editor's view: the optional filter, the one numeric field and the preview of the
// variables the task will publish.
class StatisticsEditor : public QWidget {
    Q_OBJECT
public:
    StatisticsEditor(const std::string& taskName, const std::string& config, const std::string& filter,
                     FieldVariableContext context, bool qualifiedPreview, QWidget* parent = nullptr);
    const StatisticsEditorState& state() const { return state_; }
    std::string filter() const;  // trimmed
    // {"fieldName": ..., "filter": ...}
    std::map<std::string, std::string> captureForViewTables() const;

signals:
    void canSaveChanged(bool canSave);

private:
    StatisticsEditorState state_;
    TaskFilterExpressionSection* section_;
};

// The Benford Analysis form: the numeric field, the leading digits and, in the own mode, the
// output table (auto-numbered or named).
class BenfordAnalysisEditor : public QWidget {
    Q_OBJECT
public:
    BenfordAnalysisEditor(const std::string& taskName, const std::string& field, int digitCount,
                          const std::string& outputTableName, FieldVariableContext context, bool nativeMode,
                          QWidget* parent = nullptr);
    const BenfordEditorState& state() const { return state_; }
    bool nativeMode() const { return native_; }
    // {"fieldName": ..., "leadingDigitCount": ..., "outputTableName": ...}
    std::map<std::string, std::string> captureForViewTables() const;
    // The stored flow the task is in: its automatic output carries the flow's tag.
    void setFlowId(std::optional<std::string> flowId);

signals:
    void canSaveChanged(bool canSave);
    void fieldChosen(const QString& field);

private:
    void refresh();

    BenfordEditorState state_;
    std::string taskName_;
    std::optional<std::string> flowId_;
    bool native_;
    QLabel* note_;
    QCheckBox* autoNumber_ = nullptr;
    QLabel* autoNote_ = nullptr;
    QLabel* outputLabel_ = nullptr;
    QLineEdit* outputName_ = nullptr;
};

}  // namespace fernhollow::ui
