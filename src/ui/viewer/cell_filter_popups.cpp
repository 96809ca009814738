/*
 * Builds the two choice cards of a cell filter and passes each to showAnchoredPopup with a content
 * builder, a size and the caller's callback. A builder receives a close functor, and a click on an
 * entry calls it with the chosen value, or with nullopt for "Cancel", so the caller's answer is an
 * optional. The label, divider and layout helpers give both cards the same look.
 */
#include "ui/viewer/cell_filter_popups.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/elided_lines.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/anchored_popup.h"

namespace fernhollow::ui {
namespace {

using MergeAnswer = TableViewerState::MergeAnswer;

constexpr int kExistingWidth = 288;
constexpr int kExistingHeight = 200;
constexpr int kOperatorWidth = 248;
// Text entries left-align with the entries' own 12 px padding.
constexpr int kTextIndent = 12;

// The height is a fixed figure per category, not measured from the entries, so it has to be kept
// in step with the number of operators tableViewerOperators gives.
int operatorPopupHeight(TableViewerColumnCategory category) {
    switch (category) {
        case TableViewerColumnCategory::string: return 230;
        case TableViewerColumnCategory::number: return 360;
        case TableViewerColumnCategory::date: return 280;
    }
    // Reached only by a value outside the three enumerators. Leaving out a default case lets the
    // compiler warn when a category is added without a height.
    return 230;
}

// The colour is read from the theme once, when the label is made. The label has no parent until a
// layout that is already set on a content widget takes it in.
QLabel* textLabel(const QString& text, TextStyle style, ColorRole colour, bool bold) {
    auto* label = new QLabel(text);
    QFont font = Theme::font(style);
    if (bold) font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(Theme::css(Theme::instance().color(colour))));
    label->setContentsMargins(kTextIndent, 0, kTextIndent, 0);
    return label;
}

// A plain frame filled by its background, since a style sheet colour on a 1 px high widget draws
// the line without a frame shape.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    return line;
}

// Passing the content to the layout's constructor installs it at once, so each widget added later
// becomes a child of the content and is deleted with it.
QVBoxLayout* contentLayout(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    return layout;
}

// "Cancel" closes with nothing, as a press outside does.
template <typename T>
void addCancel(QVBoxLayout* layout, const AnchoredPopupClose<T>& close) {
    auto* cancel = anchoredPopupEntry(QStringLiteral("Cancel"));
    // The functor is copied into the lambda, because the click comes after this function has
    // returned and a reference would dangle.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [close] { close(std::nullopt); });
    layout->addWidget(cancel);
}

}  // namespace

AnchoredPopup* showExistingFilterPopup(QWidget* context, const QPoint& anchor,
                                       std::function<void(std::optional<MergeAnswer>)> done) {
    std::function<QWidget*(AnchoredPopupClose<MergeAnswer>)> build = [](AnchoredPopupClose<MergeAnswer> choose) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("existingFilterChoice"));
        auto* layout = contentLayout(content);
        layout->addWidget(textLabel(QStringLiteral("Existing filter"), TextStyle::titleSmall, ColorRole::onSurface, true));
        auto* question = textLabel(QStringLiteral("Add to the current filter, or replace it?"), TextStyle::bodyMedium,
                                   ColorRole::onSurfaceVariant, false);
        question->setWordWrap(true);
        layout->addWidget(question);
        layout->addSpacing(6);
        auto* add = anchoredPopupEntry(QStringLiteral("Add to filter"));
        QObject::connect(add, &QPushButton::clicked, add, [choose] { choose(MergeAnswer::add); });
        layout->addWidget(add);
        auto* replace = anchoredPopupEntry(QStringLiteral("Replace filter"), true);
        QObject::connect(replace, &QPushButton::clicked, replace, [choose] { choose(MergeAnswer::replace); });
        layout->addWidget(replace);
        addCancel(layout, choose);
        return content;
    };
    auto* popup = showAnchoredPopup<MergeAnswer>(context, anchor, build, kExistingWidth, kExistingHeight, std::move(done));
    popup->setObjectName(QStringLiteral("existingFilterPopup"));
    return popup;
}

AnchoredPopup* showFilterOperatorPopup(QWidget* context, const QPoint& anchor, const QString& columnName,
                                       TableViewerColumnCategory category,
                                       std::function<void(std::optional<TableViewerFilterOperator>)> done) {
    using Op = TableViewerFilterOperator;
    std::function<QWidget*(AnchoredPopupClose<Op>)> build = [columnName, category](AnchoredPopupClose<Op> choose) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("filterOperatorChoice"));
        auto* layout = contentLayout(content);
        layout->addWidget(textLabel(QStringLiteral("Filter"), TextStyle::bodySmall, ColorRole::onSurfaceVariant, false));
        // Created empty because the elision below measures with the label's own font, which
        // textLabel has to set first.
        auto* name = textLabel(QString(), TextStyle::titleSmall, ColorRole::onSurface, true);
        name->setObjectName(QStringLiteral("filterColumnName"));
        // The text gets 248 - 8 - 24 - 4 = 212 px per line, on at most two lines. The tooltip
        // keeps the full name for the case where it is cut.
        name->setText(elidedLines(columnName, name->font(), kOperatorWidth - 8 - 2 * kTextIndent - 4, 2));
        name->setToolTip(columnName);
        layout->addWidget(name);
        layout->addSpacing(4);
        // The outer lambda may capture by reference as it runs only while the card is being built.
        // The click handler inside outlives that, so it copies the functor and the operator.
        const auto addEntry = [&](const QString& label, Op op) {
            auto* entry = anchoredPopupEntry(label);
            QObject::connect(entry, &QPushButton::clicked, entry, [choose, op] { choose(op); });
            layout->addWidget(entry);
        };
        for (const auto& entry : tableViewerOperators(category)) addEntry(QString::fromUtf8(entry.label), entry.op);
        layout->addWidget(divider());
        // The two null tests are added here for each category, apart from the list of
        // tableViewerOperators, and count towards the card's fixed height.
        addEntry(QStringLiteral("Is NULL"), Op::isNull);
        addEntry(QStringLiteral("Is not NULL"), Op::isNotNull);
        layout->addWidget(divider());
        addCancel(layout, choose);
        return content;
    };
    auto* popup =
        showAnchoredPopup<Op>(context, anchor, build, kOperatorWidth, operatorPopupHeight(category), std::move(done));
    popup->setObjectName(QStringLiteral("filterOperatorPopup"));
    return popup;
}

}  // namespace fernhollow::ui
