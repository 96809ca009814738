#pragma once

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/count_filter.h"
#include "core/task_editors/total_editor_state.h"
#include "ui/formula/field_variable_context.h"

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;
class TaskFilterExpressionSection;

// The Count editor's view: one filter expression; a stored "FIRSTX:<n>" limit is kept.
class CountEditor : public QWidget {
    Q_OBJECT
public:
    CountEditor(const std::string& filter, FieldVariableContext context, QWidget* parent = nullptr);
    TaskFilterExpressionSection* filterSection() const { return section_; }
    // What Save stores in the task's filter.
    std::string filter() const;
    // {"filter": ...}
    std::map<std::string, std::string> captureForViewTables() const;

private:
    CountFilter stored_;
    TaskFilterExpressionSection* section_;
};

// The Total editor's view: the optional filter and the ordered numeric fields to total.
class TotalEditor : public QWidget {
    Q_OBJECT
public:
    TotalEditor(const std::string& fieldConfig, const std::string& filter, FieldVariableContext context,
                QWidget* parent = nullptr);
    std::string fieldConfig() const { return state_.fieldConfig(); }
    std::string filter() const;  // trimmed
    // {"fieldConfig": ..., "filter": ...}
    std::map<std::string, std::string> captureForViewTables() const;

private:
    void refresh();

    TotalEditorState state_;
    TaskFilterExpressionSection* section_;
    AvailableFieldList* available_;
    ChosenFieldList* chosen_;
};

}  // namespace fernhollow::ui
