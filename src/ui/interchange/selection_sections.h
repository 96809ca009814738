#pragma once

#include <QScrollArea>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "core/interchange/interchange_selection.h"

class QCheckBox;

namespace fernhollow::ui {

// One group of the export and import dialogs: a header with a check box for the whole group and
// an indented check-box row per item.
struct SelectionSection {
    struct Item {
        std::string name;
        QString title;
        QString subtitle;  // muted, under the title; empty for none
    };
    std::string kind;  // "table", "script", "flow", "visualization"
    QString icon;      // Material Icons glyph name
    QString title;     // "Tables (3)"
    std::vector<Item> items;
};

// The scrolling list of the groups that have items, over the dialog's selection state. With
// `partialHeaders` a group with some items selected shows its box in between.
class SelectionSectionList : public QScrollArea {
    Q_OBJECT
public:
    SelectionSectionList(InterchangeSelection& selection, const std::vector<SelectionSection>& sections,
                         bool partialHeaders, QWidget* parent = nullptr);

    void setControlsEnabled(bool enabled);
    // objectName "section_<kind>" and "item_<kind>:<name>".
    QCheckBox* headerBox(const std::string& kind) const;
    QCheckBox* itemBox(const std::string& key) const;

signals:
    void selectionChanged();

private:
    void refresh();

    InterchangeSelection& selection_;
    bool partialHeaders_;
    std::map<std::string, QCheckBox*> headers_;
    std::map<std::string, QCheckBox*> items_;
};

}  // namespace fernhollow::ui
