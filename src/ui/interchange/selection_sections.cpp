/*
 * Builds a scrolling column of check boxes over an InterchangeSelection that the list holds by
 * reference, so the selection must outlive it. The constructor adds a header and item rows for
 * each section with items, and files each box under the string that its click passes to the
 * selection. A click toggles the selection, refresh() then writes the selection's state back to
 * all the boxes, and selectionChanged goes out last, when both agree.
 */
#include "ui/interchange/selection_sections.h"
#include "ui/shell/qt_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


}  // namespace

SelectionSectionList::SelectionSectionList(InterchangeSelection& selection,
                                           const std::vector<SelectionSection>& sections, bool partialHeaders,
                                           QWidget* parent)
    : QScrollArea(parent), selection_(selection), partialHeaders_(partialHeaders) {
    setObjectName(QStringLiteral("selectionSections"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 8, 4);
    column->setSpacing(2);
    const QColor muted = Theme::instance().color(ColorRole::onSurfaceVariant);
    for (const SelectionSection& section : sections) {
        // A section skipped here gets no entry in headers_, so headerBox() returns null for its
        // kind.
        if (section.items.empty()) continue;
        // The gap goes between shown groups: empty sections ahead of the first shown one leave no
        // space at the top.
        if (!headers_.empty()) column->addSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        auto* box = new QCheckBox(content);
        box->setObjectName(QStringLiteral("section_") + q(section.kind));
        // A click makes a tristate box step through its own three states; the refresh() in the
        // click handler replaces that step with the state the selection reports.
        box->setTristate(partialHeaders_);
        box->setAccessibleName(section.title);
        header->addWidget(box);
        auto* icon = new QLabel(content);
        icon->setPixmap(
            IconFont::pixmap(section.icon, Theme::instance().color(ColorRole::icon), 20, devicePixelRatioF()));
        header->addWidget(icon);
        auto* title = new QLabel(section.title, content);
        title->setFont(Theme::font(TextStyle::titleSmall));
        header->addWidget(title, 1);
        column->addLayout(header);
        // clicked comes from the user and not from setCheckState(), so refresh() can set the boxes
        // without toggling the selection again. The kind is captured by value because the sections
        // are not kept after construction.
        connect(box, &QCheckBox::clicked, this, [this, kind = section.kind] {
            selection_.toggleAll(kind);
            refresh();
            emit selectionChanged();
        });
        headers_[section.kind] = box;
        for (const auto& item : section.items) {
            const std::string key = InterchangeSelection::key(section.kind, item.name);
            auto* itemBox = new QCheckBox(item.title, content);
            itemBox->setObjectName(QStringLiteral("item_") + q(key));
            auto* row = new QVBoxLayout;
            row->setContentsMargins(28, 0, 0, 0);
            row->setSpacing(0);
            row->addWidget(itemBox);
            if (!item.subtitle.isEmpty()) {
                auto* subtitle = new QLabel(item.subtitle, content);
                subtitle->setObjectName(QStringLiteral("subtitle_") + q(key));
                subtitle->setFont(Theme::font(TextStyle::bodySmall));
                subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted)));
                // Under the title, past the box.
                const int indicator = itemBox->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, itemBox) +
                                      itemBox->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, itemBox);
                // The indent adds to the row's own 28 pixels: an indicator of 16 and a spacing of
                // 6 put the subtitle at 28 + 22 = 50.
                subtitle->setContentsMargins(indicator, 0, 0, 2);
                row->addWidget(subtitle);
            }
            column->addLayout(row);
            connect(itemBox, &QCheckBox::clicked, this, [this, key] {
                selection_.toggleItem(key);
                refresh();
                emit selectionChanged();
            });
            items_[key] = itemBox;
        }
    }
    column->addStretch(1);
    // The layout is in place before this call, as QScrollArea requires; the scroll area owns the
    // content from here on.
    setWidget(content);
    // Shows what the selection already holds, without emitting selectionChanged.
    refresh();
}

void SelectionSectionList::refresh() {
    for (auto& [kind, box] : headers_) {
        const auto check = selection_.check(kind);
        // Without partial headers a group with some items selected looks the same as one with
        // none: unchecked.
        const Qt::CheckState state = check == InterchangeSelection::Check::all ? Qt::Checked
                                     : check == InterchangeSelection::Check::some && partialHeaders_
                                         ? Qt::PartiallyChecked
                                         : Qt::Unchecked;
        box->setCheckState(state);
    }
    for (auto& [key, box] : items_) box->setChecked(selection_.isSelected(key));
}

void SelectionSectionList::setControlsEnabled(bool enabled) {
    for (auto& [kind, box] : headers_) box->setEnabled(enabled);
    for (auto& [key, box] : items_) box->setEnabled(enabled);
}

QCheckBox* SelectionSectionList::headerBox(const std::string& kind) const {
    const auto found = headers_.find(kind);
    return found == headers_.end() ? nullptr : found->second;
}

QCheckBox* SelectionSectionList::itemBox(const std::string& key) const {
    const auto found = items_.find(key);
    return found == items_.end() ? nullptr : found->second;
}

}  // namespace fernhollow::ui
