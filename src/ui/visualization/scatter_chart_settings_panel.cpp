/*
 * Builds the settings form of the scatter diagram and ties its controls to the editor state. Each
 * control starts from the configuration as it is while the panel is built, and its handler later
 * applies one change to the configuration of that moment. Choices and check boxes go through
 * host.update, sliders store the value and only ask for a redraw, and the axis texts are handed to
 * the state as typed. The handlers keep a reference to the host, which must therefore outlive the
 * panel. The statistics line is found again by its object name whenever new figures arrive.
 */
#include "ui/visualization/scatter_chart_settings_panel.h"
#include "ui/shell/qt_text.h"

#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/visualization/flow_chips.h"
#include "ui/visualization/visualization_editor_state.h"
#include "ui/visualization/visualization_settings_widgets.h"

namespace fernhollow::ui {

namespace {

using namespace viz_widgets;


// A slider over [low, high] in `steps` even steps, with its caption above ("Point size: 6").
struct SliderRow {
    QWidget* widget;
    // Holds a step number from 0 to `steps`, not the value itself; sliderValue converts it back.
    QSlider* slider;
    QLabel* caption;
};

// Needs high greater than low, as the width of the range is a divisor. The returned box has no
// parent until the caller adds it to a layout. Callers connect the slider after this returns, so
// setting the start position writes nothing to the configuration.
SliderRow sliderRow(const QString& objectName, double low, double high, int steps, double value,
                    std::function<QString(double)> captionFor) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(captionFor(value));
    caption->setObjectName(objectName + QStringLiteral("Caption"));
    column->addWidget(caption);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(objectName);
    slider->setRange(0, steps);
    const double clamped = std::clamp(value, low, high);
    // Turns the value into the nearest step. For 2 to 20 in 18 steps a value of 6 gives position
    // 4; for 0.1 to 1.0 in 18 steps a value of 0.8 gives 14.
    slider->setValue(static_cast<int>(std::lround((clamped - low) / (high - low) * steps)));
    slider->setCursor(Qt::PointingHandCursor);
    column->addWidget(slider);
    return {box, slider, caption};
}

// The inverse of the placement in sliderRow: position 4 of 18 between 2 and 20 gives 6. The
// product with the double range comes first, so the division is not an integer one.
double sliderValue(int position, double low, double high, int steps) { return low + (high - low) * position / steps; }

// The label brings its own colon and space; the value is rounded to a whole number.
QString sizeCaption(const QString& label, double value) { return label + QString::number(std::lround(value)); }

// The opacity is a fraction, shown in percent: 0.85 becomes "85%".
QString opacityCaption(double value) {
    return QStringLiteral("Point opacity: ") + QString::number(std::lround(value * 100.0)) + QStringLiteral("%");
}

// A limit field: only "-", digits and "." may be typed.
QLineEdit* limitField(VisualizationSettingsHost& host, AxisLimit which, const QString& objectName) {
    auto* field = new QLineEdit(q(host.state->axisLimitText(which)));
    field->setObjectName(objectName);
    // The pattern checks characters, not the form of a number, so a half-typed "-" is accepted and
    // reaches the state as text.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for edits by the user and not for setText, so filling the field from code
    // does not write back to the state.
    QObject::connect(field, &QLineEdit::textEdited, field, [&host, which](const QString& text) {
        host.state->setAxisLimitText(which, text.toStdString());
        host.redraw();
    });
    return field;
}

// Minimum and maximum of one axis side by side, with equal stretch so that both fields get the
// same share of the width. The object names follow from the axis, for example "xAxisMinField".
QWidget* limitPair(VisualizationSettingsHost& host, bool xAxis) {
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString axis = xAxis ? QStringLiteral("X") : QStringLiteral("Y");
    const QString prefix = xAxis ? QStringLiteral("xAxis") : QStringLiteral("yAxis");
    row->addWidget(labeledField(axis + QStringLiteral(" min (auto if blank)"), QString(),
                                limitField(host, xAxis ? AxisLimit::xMin : AxisLimit::yMin, prefix + QStringLiteral("MinField"))), 1);
    row->addWidget(labeledField(axis + QStringLiteral(" max (auto if blank)"), QString(),
                                limitField(host, xAxis ? AxisLimit::xMax : AxisLimit::yMax, prefix + QStringLiteral("MaxField"))), 1);
    return pair;
}

// Works like a limit field but also schedules a preview after each edit, which the limit fields do
// not.
QWidget* axisTitleField(VisualizationSettingsHost& host, bool xAxis) {
    auto* field = new QLineEdit(q(host.state->axisTitleText(xAxis)));
    field->setObjectName(xAxis ? QStringLiteral("xAxisTitleField") : QStringLiteral("yAxisTitleField"));
    QObject::connect(field, &QLineEdit::textEdited, field, [&host, xAxis](const QString& text) {
        host.state->setAxisTitleText(xAxis, text.toStdString());
        host.redraw();
        host.schedulePreview();
    });
    return labeledField(xAxis ? QStringLiteral("X-axis title") : QStringLiteral("Y-axis title"),
                        xAxis ? QStringLiteral("Optional. Defaults to the X-axis field name.")
                              : QStringLiteral("Optional. Defaults to the Y-axis field name."),
                        field);
}

// The tooltip fields as chips with a delete mark, then "Add field", flowing onto further lines.
QWidget* tooltipChips(VisualizationSettingsHost& host) {
    // A reference used only while the chips are built; the handlers below ask the state for its
    // configuration again, because it may have changed by the time of a click.
    const VisualizationConfig& c = host.state->config();
    auto* chips = new FlowChips;
    chips->setObjectName(QStringLiteral("tooltipChips"));
    for (const std::string& name : c.tooltipFields) {
        // The name is captured by copy, since the list it comes from belongs to a configuration
        // that the handler replaces.
        chips->addChip(q(name), QStringLiteral("close"), QStringLiteral("Remove ") + q(name), [&host, name] {
            // Works on a copy of the list and gives the whole new list to copyWith. A name that is
            // already gone leaves the list as it is.
            auto list = host.state->config().tooltipFields;
            if (auto it = std::find(list.begin(), list.end(), name); it != list.end()) list.erase(it);
            host.update(host.state->config().copyWith({.tooltipFields = list}), true, false);
        });
    }
    // This chip gets no handler of its own; the menu set below opens when it is clicked.
    QToolButton* add = chips->addChip(QStringLiteral("Add field"), QStringLiteral("add"), QStringLiteral("Add tooltip field"), {});
    add->setObjectName(QStringLiteral("addTooltipField"));
    auto* menu = new QMenu(add);
    menu->setObjectName(QStringLiteral("tooltipFieldMenu"));
    for (const AclField& field : host.state->fields()) {
        // Fields that are already chips are not offered, so the menu holds just what can still be
        // added.
        if (std::find(c.tooltipFields.begin(), c.tooltipFields.end(), field.name) != c.tooltipFields.end()) continue;
        QAction* action = menu->addAction(q(field.name) + QStringLiteral("  (") + q(field.type) + ")");
        QObject::connect(action, &QAction::triggered, add, [&host, name = field.name] {
            auto list = host.state->config().tooltipFields;
            // The menu reflects the moment it was built, so the current list is checked again to
            // avoid adding a field twice.
            if (std::find(list.begin(), list.end(), name) != list.end()) return;
            list.push_back(name);
            host.update(host.state->config().copyWith({.tooltipFields = list}), true, false);
        });
    }
    add->setMenu(menu);
    add->setPopupMode(QToolButton::InstantPopup);
    // With each field already chosen, or no fields at all, there is nothing to pick and the chip
    // is disabled.
    add->setEnabled(!menu->isEmpty());
    return chips;
}

}  // namespace

// Does nothing for a null panel or one without the line, so callers need not know which settings
// panel is open. Without statistics the line is hidden and its old text stays; with them it shows
// r and R² to three decimals, so 0.9 reads "0.900".
void showTrendStatsLine(QWidget* panel, const std::optional<ScatterTrendStats>& stats) {
    auto* line = panel ? panel->findChild<QLabel*>(QStringLiteral("trendStatsLine")) : nullptr;
    if (!line) return;
    line->setVisible(stats.has_value());
    if (!stats) return;
    line->setText(QStringLiteral("Current: r = %1, R\u00B2 = %2 (n = %3)")
                      .arg(stats->r, 0, 'f', 3)
                      .arg(stats->rSquared, 0, 'f', 3)
                      .arg(stats->n));
}

// Returns a panel without a parent, to be taken over by the caller. `state`, `c` and `numeric`
// serve the construction only; the handlers hold the host and copies of small values, so none of
// them refers to a local of this function after it returns.
QWidget* buildScatterSettings(VisualizationSettingsHost& host) {
    VisualizationEditorState& state = *host.state;
    const VisualizationConfig& c = state.config();
    const FieldList numeric = state.numericFields();
    // Merges the changes into the configuration current at the time of the event, not the one the
    // panel was built from; otherwise a later choice would undo earlier ones. The two flags are
    // handed on to host.update.
    auto apply = [&host](VisualizationConfigChanges changes, bool refresh, bool syncTitle) {
        host.update(host.state->config().copyWith(changes), refresh, syncTitle);
    };

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("scatterSettingsPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(panelHeading(VisualizationChartType::scatter, QStringLiteral("Scatter Diagram"),
                                   QStringLiteral("Plots each record as a point using two numeric fields.")));
    addSharedTitleFields(layout, host, QStringLiteral("Optional. Defaults to \u201C[Y] vs [X]\u201D."));

    // Dropdown for an axis field. `changesFor` turns the chosen name into the change to apply, so
    // X and Y share the rest. Of the choices made in this panel, only these two pass syncTitle as
    // true, as the default title is made of the two axis names.
    auto numericChoice = [&](const std::string& selected, const QString& objectName, auto changesFor) {
        // A configured field that is not among the numeric ones, perhaps since the table changed,
        // is shown as no selection; the configuration itself is left alone.
        const std::string shown = hasField(numeric, selected) ? selected : std::string();
        return fieldDropdown(numeric, shown, false, objectName,
                             [apply, changesFor](const std::string& f) { apply(changesFor(f), true, true); });
    };
    layout->addWidget(labeledField(QStringLiteral("X-Axis *"), QStringLiteral("Select a numeric field for the X-axis."),
                                   numericChoice(c.xAxisField, QStringLiteral("xAxisDropdown"), [](const std::string& f) {
                                       return VisualizationConfigChanges{.xAxisField = f};
                                   })));
    layout->addWidget(labeledField(QStringLiteral("Y-Axis *"), QStringLiteral("Select a numeric field for the Y-axis."),
                                   numericChoice(c.yAxisField, QStringLiteral("yAxisDropdown"), [](const std::string& f) {
                                       return VisualizationConfigChanges{.yAxisField = f};
                                   })));
    // Explains why the two dropdowns above have nothing to offer.
    if (numeric.empty()) layout->addWidget(errorNote(QStringLiteral("No numeric fields found in this table.")));

    // Dropdown over all fields, not just numeric ones, for a setting that may be left empty.
    // `group` decides whether the group or the point label is changed.
    auto optionalChoice = [&](const std::string& selected, const QString& objectName, bool group) {
        const std::string shown = hasField(state.fields(), selected) ? selected : std::string();
        return fieldDropdown(state.fields(), shown, true, objectName, [apply, group](const std::string& f) {
            VisualizationConfigChanges changes;
            if (group) {
                // An empty choice is sent as a clear flag and not as an empty name; the flag tells
                // "remove the field" apart from a change that does not mention it.
                if (f.empty()) changes.clearGroupField = true;
                else changes.groupField = f;
            } else {
                if (f.empty()) changes.clearPointLabelField = true;
                else changes.pointLabelField = f;
            }
            apply(changes, true, false);
        });
    };
    layout->addWidget(labeledField(QStringLiteral("Group / Colour By"), QStringLiteral("Optional categorical field for point colours."),
                                   optionalChoice(c.groupField, QStringLiteral("groupDropdown"), true)));
    layout->addWidget(labeledField(QStringLiteral("Point Label"), QStringLiteral("Optional field that identifies each point."),
                                   optionalChoice(c.pointLabelField, QStringLiteral("pointLabelDropdown"), false)));

    layout->addWidget(sectionHeading(QStringLiteral("Tooltip fields")));
    layout->addWidget(note(QStringLiteral("Additional fields shown when hovering a point.")));
    layout->addWidget(tooltipChips(host));

    layout->addWidget(sectionHeading(QStringLiteral("Point & display")));
    // The dropdown reports a position, which enumMembers turns back into a value. Names, indexOf
    // and members must therefore keep the same order; the other enum dropdowns below rely on this
    // too.
    layout->addWidget(labeledField(
        QStringLiteral("Point Style"), QStringLiteral("Fixed Size for a classic scatter; Size by Field for bubbles."),
        choiceDropdown(displayNames<ScatterPointStyle>(), indexOf(c.pointStyle), QStringLiteral("pointStyleDropdown"),
                       [apply](int i) { apply({.pointStyle = enumMembers<ScatterPointStyle>()[i]}, true, false); })));
    // Read once during construction: after a change of style the other set of controls appears
    // only when the panel is built again.
    if (c.pointStyle == ScatterPointStyle::fixedSize) {
        // 18 steps over a width of 18, so one step is one unit of size.
        auto row = sliderRow(QStringLiteral("pointSizeSlider"), 2, 20, 18, c.pointSize,
                             [](double v) { return sizeCaption(QStringLiteral("Point size: "), v); });
        // valueChanged fires for each step of a drag, so the handler sets the caption itself,
        // stores the size and asks for a redraw instead of going through host.update.
        QObject::connect(row.slider, &QSlider::valueChanged, row.slider, [&host, caption = row.caption](int p) {
            const double v = sliderValue(p, 2, 20, 18);
            caption->setText(sizeCaption(QStringLiteral("Point size: "), v));
            host.state->updateConfig(host.state->config().copyWith({.pointSize = v}), false);
            host.redraw();
        });
        layout->addWidget(row.widget);
    } else {
        // As with the axes, a field that is no longer numeric is shown as no selection.
        const std::string bubble = hasField(numeric, c.bubbleSizeField) ? c.bubbleSizeField : std::string();
        layout->addWidget(labeledField(QStringLiteral("Bubble Size Field *"), QStringLiteral("Numeric field that drives bubble area."),
                                       fieldDropdown(numeric, bubble, false, QStringLiteral("bubbleSizeDropdown"),
                                                     [apply](const std::string& f) { apply({.bubbleSizeField = f}, true, false); })));
        // Both bubble sliders start at 2 and move one unit per step (22 steps to 24, 34 steps to
        // 36), so a position is the size minus 2.
        auto minRow = sliderRow(QStringLiteral("bubbleMinSlider"), 2, 24, 22, c.bubbleMinSize,
                                [](double v) { return sizeCaption(QStringLiteral("Minimum bubble size: "), v); });
        auto maxRow = sliderRow(QStringLiteral("bubbleMaxSlider"), 2, 36, 34, c.bubbleMaxSize,
                                [](double v) { return sizeCaption(QStringLiteral("Maximum bubble size: "), v); });
        // The two sizes stay ordered: the other slider follows when one passes it.
        auto show = [&host, minRow, maxRow] {
            const VisualizationConfig& now = host.state->config();
            minRow.caption->setText(sizeCaption(QStringLiteral("Minimum bubble size: "), now.bubbleMinSize));
            maxRow.caption->setText(sizeCaption(QStringLiteral("Maximum bubble size: "), now.bubbleMaxSize));
            // Without the blockers setValue would emit valueChanged, and the handler of the other
            // slider would write to the configuration and call this function again.
            const QSignalBlocker a(minRow.slider), b(maxRow.slider);
            minRow.slider->setValue(static_cast<int>(std::lround(std::clamp(now.bubbleMinSize, 2.0, 24.0) - 2)));
            maxRow.slider->setValue(static_cast<int>(std::lround(std::clamp(now.bubbleMaxSize, 2.0, 36.0) - 2)));
            host.redraw();
        };
        QObject::connect(minRow.slider, &QSlider::valueChanged, minRow.slider, [&host, show](int p) {
            const double v = sliderValue(p, 2, 24, 22);
            const VisualizationConfig& now = host.state->config();
            VisualizationConfigChanges changes{.bubbleMinSize = v};
            // With sizes 10 and 12, moving the minimum to 15 stores 15 for both and puts the
            // maximum slider at position 13. Equal sizes are allowed. The maximum can follow all
            // the way, as its slider reaches beyond 24.
            if (now.bubbleMaxSize < v) changes.bubbleMaxSize = v;
            host.state->updateConfig(now.copyWith(changes), false);
            show();
        });
        QObject::connect(maxRow.slider, &QSlider::valueChanged, maxRow.slider, [&host, show](int p) {
            const double v = sliderValue(p, 2, 36, 34);
            const VisualizationConfig& now = host.state->config();
            VisualizationConfigChanges changes{.bubbleMaxSize = v};
            // The mirror case: with 10 and 12, lowering the maximum to 6 takes the minimum to 6 as
            // well. Both sliders start at 2, so the minimum can follow down to the end.
            if (now.bubbleMinSize > v) changes.bubbleMinSize = v;
            // Both sizes go into one update, so the state does not pass through a minimum above
            // the maximum.
            host.state->updateConfig(now.copyWith(changes), false);
            show();
        });
        layout->addWidget(minRow.widget);
        layout->addWidget(maxRow.widget);
    }
    // 18 steps over a width of 0.9 make 0.05 per step, or 5% in the caption. The slider ends at
    // 0.1, so the dots cannot be made fully transparent here.
    auto opacity = sliderRow(QStringLiteral("pointOpacitySlider"), 0.1, 1.0, 18, c.pointOpacity, &opacityCaption);
    QObject::connect(opacity.slider, &QSlider::valueChanged, opacity.slider, [&host, caption = opacity.caption](int p) {
        const double v = sliderValue(p, 0.1, 1.0, 18);
        caption->setText(opacityCaption(v));
        host.state->updateConfig(host.state->config().copyWith({.pointOpacity = v}), false);
        host.redraw();
    });
    layout->addWidget(opacity.widget);

    layout->addWidget(checkBox(QStringLiteral("Show gridlines"), c.showGridlines, QStringLiteral("showGridlines"),
                               [apply](bool on) { apply({.showGridlines = on}, true, false); }));
    layout->addWidget(checkBox(QStringLiteral("Show legend"), c.showLegend, QStringLiteral("showLegend"),
                               [apply](bool on) { apply({.showLegend = on}, true, false); }));
    layout->addWidget(checkBox(QStringLiteral("Show point labels"), c.showPointLabels, QStringLiteral("showPointLabels"),
                               [apply](bool on) { apply({.showPointLabels = on}, true, false); }));
    // The one check box of this panel that passes refresh as false. The renderer works out the
    // zero lines and the widened ranges from the configuration and the points it already holds.
    layout->addWidget(checkBox(QStringLiteral("Show zero baseline"), c.showZeroBaseline, QStringLiteral("showZeroBaseline"),
                               [apply](bool on) { apply({.showZeroBaseline = on}, false, false); }));
    layout->addWidget(axisTitleField(host, true));
    layout->addWidget(axisTitleField(host, false));
    // Both axes offer the same formats, so the list of names is made once.
    const auto formats = displayNames<VisualizationAxisNumberFormat>();
    layout->addWidget(labeledField(
        QStringLiteral("X-axis number format"), QString(),
        choiceDropdown(formats, indexOf(c.xAxisNumberFormat), QStringLiteral("xAxisFormatDropdown"), [apply](int i) {
            apply({.xAxisNumberFormat = enumMembers<VisualizationAxisNumberFormat>()[i]}, true, false);
        })));
    layout->addWidget(labeledField(
        QStringLiteral("Y-axis number format"), QString(),
        choiceDropdown(formats, indexOf(c.yAxisNumberFormat), QStringLiteral("yAxisFormatDropdown"), [apply](int i) {
            apply({.yAxisNumberFormat = enumMembers<VisualizationAxisNumberFormat>()[i]}, true, false);
        })));
    layout->addWidget(sectionHeading(QStringLiteral("Axis range")));
    // The limits override the span of the data in the renderer; an end left blank follows the
    // points, with a margin added.
    layout->addWidget(limitPair(host, true));
    layout->addWidget(limitPair(host, false));
    layout->addWidget(sectionHeading(QStringLiteral("Trend line")));
    layout->addWidget(labeledField(
        QStringLiteral("Trend line"), QString(),
        choiceDropdown(displayNames<ScatterTrendLine>(), indexOf(c.trendLine), QStringLiteral("trendLineDropdown"),
                       [apply](int i) { apply({.trendLine = enumMembers<ScatterTrendLine>()[i]}, true, false); })));
    // Separate from the trend line choice above, so the figures can appear on the chart without
    // the line.
    layout->addWidget(checkBox(QStringLiteral("Show R\u00B2 and correlation on chart"), c.showTrendStats,
                               QStringLiteral("showTrendStats"), [apply](bool on) { apply({.showTrendStats = on}, true, false); }));
    // Filled in by the editor after each preview (the line follows the last statistics).
    auto* current = note(QString());
    // showTrendStatsLine looks the label up by this name, so the two must match.
    current->setObjectName(QStringLiteral("trendStatsLine"));
    layout->addWidget(current);
    // Must come after the label has joined the layout: only then is it a child of the panel that
    // findChild can reach. Statistics the state already has are shown at once, and without any the
    // empty line is hidden.
    showTrendStatsLine(panel, state.trendStats());
    // Takes up the spare height, so the controls stay together at the top of a tall panel.
    layout->addStretch(1);
    return panel;
}

}  // namespace fernhollow::ui
