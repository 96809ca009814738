#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "core/models/analytics_task.h"
#include "core/visualization/visualization_config.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace fernhollow::ui {

class VisualizationEditorState;

// What a settings panel needs of its editor: the state it shows, and the ways back. `update`
// applies a new configuration (and rebuilds the panel); `redraw` shows a direct change (title,
// subtitle, a slider) without a new query; `schedulePreview` restarts the preview's delay.
struct VisualizationSettingsHost {
    VisualizationEditorState* state = nullptr;
    std::function<void(const VisualizationConfig& config, bool refreshPreview, bool syncTitle)> update;
    std::function<void()> redraw;
    std::function<void()> schedulePreview;
    std::function<void()> showLineStyleHelp;
};

namespace viz_widgets {

// The panel heading: the type's icon in the primary colour beside the bold title, the description
// below it in small secondary text.
QWidget* panelHeading(VisualizationChartType type, const QString& title, const QString& description);
// A bold section heading ("Display options").
QLabel* sectionHeading(const QString& text);
// A label above `field` and a help line below it (none when `help` is empty).
QWidget* labeledField(const QString& label, const QString& help, QWidget* field);
// Small secondary text.
QLabel* note(const QString& text);
// A line in the error colour.
QLabel* errorNote(const QString& text);

// A field dropdown: each entry "name  (type)", its data the field name; an optional one starts
// with "(None)" (data: empty). The configured name is selected only when it is an entry
// (case-sensitive). `chosen` gets the name of a user's choice ("" for "(None)").
QComboBox* fieldDropdown(const FieldList& fields, const std::string& selected, bool optional, const QString& objectName,
                         std::function<void(const std::string&)> chosen);
// A dropdown of fixed choices (an enumeration's display names in order); `chosen` gets the index.
QComboBox* choiceDropdown(const std::vector<QString>& entries, int selected, const QString& objectName,
                          std::function<void(int)> chosen);
// A compact check box, label to the right of the box; `toggled` gets the user's new value.
QCheckBox* checkBox(const QString& text, bool checked, const QString& objectName, std::function<void(bool)> toggled);

// An enumeration's display names in their declared order, and a member's place among them.
template <class E>
std::vector<QString> displayNames() {
    std::vector<QString> names;
    for (E member : enumMembers<E>()) names.push_back(QString::fromUtf8(displayName(member).data(), displayName(member).size()));
    return names;
}
template <class E>
int indexOf(E value) {
    const auto members = enumMembers<E>();
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == value) return static_cast<int>(i);
    return -1;
}
// Whether a field of exactly that name is in the list.
bool hasField(const FieldList& fields, const std::string& name);

// The chart title and subtitle fields at the top of both panels.
void addSharedTitleFields(QVBoxLayout* layout, VisualizationSettingsHost& host, const QString& titleHelp);

}  // namespace viz_widgets

}  // namespace fernhollow::ui
