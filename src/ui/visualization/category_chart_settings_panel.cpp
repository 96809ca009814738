/*
 * Builds the settings form shared by the bar, column, line, area and pie charts. The controls are
 * filled once from the current configuration, and the chart type decides which appear: series,
 * compare field and line style for lines and areas, the donut switch and percentage for pies. A
 * change copies the configuration with the edited field replaced and passes it to host.update,
 * with one flag for a refresh and one for syncing the title. Controls do not talk to each other;
 * what they share is the configuration in the host's state.
 */
#include "ui/visualization/category_chart_settings_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/editors/switch_row.h"
#include "ui/visualization/visualization_editor_state.h"
#include "ui/visualization/visualization_settings_widgets.h"

namespace fernhollow::ui {

namespace {

using namespace viz_widgets;
using Type = VisualizationChartType;

// The texts that differ between chart types. The pointers refer to string literals, which live as
// long as the program, so the struct can be returned by value.
struct TypeTexts {
    const char* description;
    const char* categoryLabel;
    const char* categoryHelp;
};

TypeTexts textsFor(Type type) {
    switch (type) {
        case Type::bar:
            return {"Compares values across categories with horizontal bars.", "Category *",
                    "Select the dimension for the category axis."};
        case Type::column:
            return {"Compares values across categories with vertical columns.", "Category *",
                    "Select the dimension for the category axis."};
        case Type::line:
            return {"Shows values across categories as a continuous line.", "Category (X-axis) *",
                    "Select the dimension for the X-axis (e.g. date)."};
        case Type::area:
            return {"Shows values across categories with a filled area under the line.", "Category (X-axis) *",
                    "Select the dimension for the X-axis (e.g. date)."};
        // A type without a case of its own gets the pie texts, so a new chart type needs a case
        // above.
        default:
            return {"Shows parts of a whole as a percentage of 100. Optionally display as a donut.", "Category (slices) *",
                    "Select the dimension that defines the slices of the pie."};
    }
}

// The line style dropdown with its help button inside the field.
QWidget* lineStyleField(VisualizationSettingsHost& host) {
    // Used only while the field is being built. The callback asks the host for the configuration
    // again, so a later choice builds on the edits made in between instead of undoing them.
    const VisualizationConfig& c = host.state->config();
    auto* combo = choiceDropdown(displayNames<VisualizationLineStyle>(), indexOf(c.lineStyle), QStringLiteral("lineStyleDropdown"),
                                 [&host](int i) {
                                     // The dropdown reports a position, which is used directly as
                                     // an index into enumMembers. displayNames and enumMembers
                                     // must therefore list the styles in the same order.
                                     host.update(host.state->config().copyWith(
                                                     {.lineStyle = enumMembers<VisualizationLineStyle>()[i]}),
                                                 false, false);
                                 });
    auto* help = new QToolButton(combo);
    help->setObjectName(QStringLiteral("lineStyleHelp"));
    help->setToolTip(QStringLiteral("About Line Style"));
    help->setAccessibleName(QStringLiteral("About Line Style"));
    help->setIcon(IconFont::icon(QStringLiteral("help_outline"), Theme::instance().color(ColorRole::onSurfaceVariant), 18));
    help->setAutoRaise(true);
    help->setCursor(Qt::PointingHandCursor);
    help->setFixedSize(24, 24);
    // The button is also the context object, so the connection ends when the button is destroyed.
    // The host is held by reference and must outlive the field.
    QObject::connect(help, &QToolButton::clicked, help, [&host] { host.showLineStyleHelp(); });
    // Inside the field, left of the drop-down arrow.
    auto* row = new QHBoxLayout(combo);
    // The right margin keeps the button off the arrow, and the stretch pushes it to the end. In a
    // field 200 wide the 24 wide button covers 148 to 172.
    row->setContentsMargins(0, 0, 28, 0);
    row->addStretch(1);
    row->addWidget(help, 0, Qt::AlignVCenter);
    return combo;
}

}  // namespace

// The panel is returned without a parent, so the caller has to place it in a widget or delete it.
// Its callbacks hold the host by reference, so the host and its state must live at least as long
// as the panel.
QWidget* buildCategorySettings(VisualizationSettingsHost& host) {
    VisualizationEditorState& state = *host.state;
    const VisualizationConfig& c = state.config();
    const Type type = state.chartType();
    const bool series = type == Type::line || type == Type::area;
    const bool pie = type == Type::pie;
    const TypeTexts texts = textsFor(type);
    const FieldList numeric = state.numericFields();

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("categorySettingsPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // The name is a string_view, which need not end in a null character, so its length is passed
    // along with its data.
    const std::string_view name = displayName(type);
    layout->addWidget(panelHeading(type, QString::fromUtf8(name.data(), name.size()) + QStringLiteral(" Chart"),
                                   QString::fromUtf8(texts.description)));
    addSharedTitleFields(layout, host, QStringLiteral("Optional. Defaults to \u201C[Value] by [Category]\u201D."));

    // Captures only the host reference, which lets the callbacks copy it and use it after this
    // function has returned. The configuration is read at the time of the change. Category, value
    // and aggregation pass both flags as true; series and compare field ask for a refresh without
    // a title sync; the display options that only alter the drawing pass neither.
    auto apply = [&host](VisualizationConfigChanges changes, bool refresh, bool syncTitle) {
        host.update(host.state->config().copyWith(changes), refresh, syncTitle);
    };
    layout->addWidget(labeledField(QString::fromUtf8(texts.categoryLabel), QString::fromUtf8(texts.categoryHelp),
                                   fieldDropdown(state.fields(), c.categoryField, false, QStringLiteral("categoryDropdown"),
                                                 [apply](const std::string& f) { apply({.categoryField = f}, true, true); })));
    if (series) {
        // A stored series field that the table does not have is shown as blank. The configuration
        // itself keeps the name until the user picks something.
        const std::string group = hasField(state.fields(), c.groupField) ? c.groupField : std::string();
        layout->addWidget(labeledField(
            QStringLiteral("Series (optional)"),
            QStringLiteral("One line per distinct value (e.g. customer). Leave blank for a single line."),
            fieldDropdown(state.fields(), group, true, QStringLiteral("seriesDropdown"), [apply](const std::string& f) {
                // The blank entry arrives as an empty string and is turned into the clear flag, so
                // an empty name is not stored as a field. The compare field below works the same
                // way.
                VisualizationConfigChanges changes;
                if (f.empty()) changes.clearGroupField = true;
                else changes.groupField = f;
                apply(changes, true, false);
            })));
    }
    layout->addWidget(labeledField(
        series ? QStringLiteral("Value (Y-axis) *") : QStringLiteral("Value *"),
        series ? QStringLiteral("Select the numeric measure for the Y-axis.")
               : QStringLiteral("Select the numeric measure to aggregate for each category."),
        fieldDropdown(numeric, c.valueField, false, QStringLiteral("valueDropdown"),
                      [apply](const std::string& f) { apply({.valueField = f}, true, true); })));
    if (series) {
        // Leaves out the value field, so a measure cannot be compared with itself. With the
        // numeric fields amount and limit and amount as the value, only limit is offered. The list
        // is made once, from the value field set when the panel is built.
        FieldList compare;
        for (const AclField& f : numeric)
            if (f.name != c.valueField) compare.push_back(f);
        // Looks in the filtered list, so a stored compare field equal to the value field also
        // shows as blank.
        const std::string chosen = hasField(compare, c.secondaryValueField) ? c.secondaryValueField : std::string();
        layout->addWidget(labeledField(
            QStringLiteral("Compare field (optional)"),
            QStringLiteral("Second numeric measure on the same chart (e.g. credit limit). Drawn as a red dashed line."),
            fieldDropdown(compare, chosen, true, QStringLiteral("compareDropdown"), [apply](const std::string& f) {
                VisualizationConfigChanges changes;
                if (f.empty()) changes.clearSecondaryValueField = true;
                else changes.secondaryValueField = f;
                apply(changes, true, false);
            })));
    }
    // The note joins the value dropdown rather than replacing it; the rest of the form is still
    // built.
    if (numeric.empty()) layout->addWidget(errorNote(QStringLiteral("No numeric fields found in this table.")));
    // As with the line style, the chosen position indexes enumMembers, so both lists must agree in
    // order. The title is synced too, unlike for the line style.
    layout->addWidget(labeledField(
        QStringLiteral("Aggregation *"), QString(),
        choiceDropdown(displayNames<VisualizationAggregation>(), indexOf(c.aggregation), QStringLiteral("aggregationDropdown"),
                       [apply](int i) { apply({.aggregation = enumMembers<VisualizationAggregation>()[i]}, true, true); })));
    if (series) layout->addWidget(labeledField(QStringLiteral("Line Style"), QString(), lineStyleField(host)));
    if (pie) {
        auto* donut = new SwitchRow(QStringLiteral("Donut (hide the middle)"), c.donutHole, "donutSwitch");
        donut->setSubtitle(QStringLiteral("Same pie chart with a hollow center."));
        QObject::connect(donut, &SwitchRow::toggled, donut, [apply](bool on) { apply({.donutHole = on}, false, false); });
        layout->addWidget(donut);
    }
    layout->addWidget(sectionHeading(QStringLiteral("Display options")));
    if (pie) {
        layout->addWidget(checkBox(QStringLiteral("Show percentage on chart"), c.showPercentage, QStringLiteral("showPercentage"),
                                   [apply](bool on) { apply({.showPercentage = on}, false, false); }));
    }
    layout->addWidget(checkBox(pie ? QStringLiteral("Show value on chart") : QStringLiteral("Show values"), c.showValue,
                               QStringLiteral("showValue"), [apply](bool on) { apply({.showValue = on}, false, false); }));
    layout->addWidget(checkBox(QStringLiteral("Show legend"), c.showLegend, QStringLiteral("showLegend"),
                               [apply](bool on) { apply({.showLegend = on}, false, false); }));
    // Asks for a refresh, unlike the checkboxes above, because it changes which categories there
    // are and not just how they are drawn.
    layout->addWidget(checkBox(QStringLiteral("Exclude NULL or blank categories"), c.excludeBlankCategories,
                               QStringLiteral("excludeBlankCategories"),
                               [apply](bool on) { apply({.excludeBlankCategories = on}, true, false); }));
    // Lines and areas run along their categories in order; a sort by value does not apply to them.
    if (c.chartType != VisualizationChartType::line && c.chartType != VisualizationChartType::area) {
        layout->addWidget(checkBox(QStringLiteral("Sort by value, high to low"), c.sortDescending,
                                   QStringLiteral("sortDescending"),
                                   [apply](bool on) { apply({.sortDescending = on}, true, false); }));
    }
    // Takes up the spare height, so the controls stay together at the top of a tall panel.
    layout->addStretch(1);
    return panel;
}

}  // namespace fernhollow::ui
