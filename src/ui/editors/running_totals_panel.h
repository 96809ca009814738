#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/records/acl_field.h"
#include "core/task_editors/running_totals_editor_state.h"

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;

// The settings of a Running Totals task: the numeric fields to total, the break fields, and
// whether and in which order the rows are sorted first, the break fields leading. It keeps its
// own working copy; `changed` carries the new configuration text after every change
// (fields:Amount;break:Vendor;presort:1;sort:Vendor:asc).
class RunningTotalsPanel : public QWidget {
    Q_OBJECT
public:
    RunningTotalsPanel(const std::string& config, const std::vector<AclField>& inputs, QWidget* parent = nullptr);

    const RunningTotalsEditorState& state() const { return state_; }
    std::string config() const { return state_.generate(); }

signals:
    void changed(const QString& config);

private:
    void refresh();
    // A change by the user: redraw, then report the new configuration.
    void edited();

    RunningTotalsEditorState state_;
    AvailableFieldList* totalAvailable_;
    ChosenFieldList* totalChosen_;
    AvailableFieldList* breakAvailable_;
    ChosenFieldList* breakChosen_;
    QWidget* sortSection_;
    AvailableFieldList* sortAvailable_;
    ChosenFieldList* sortChosen_;
};

}  // namespace fernhollow::ui
