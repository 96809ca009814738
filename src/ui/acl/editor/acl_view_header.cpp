/*
 * Builds the shared pieces of the ACL views: a title row with a divider, and a full-page notice
 * with an icon or spinner. Both put the caller's close callback behind a close button, and the
 * widgets are owned by the parent passed in.
 */
#include "ui/acl/editor/acl_view_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow::ui {

// Returns the title label so that a view whose title changes, such as the script editor, can set
// it later.
QLabel* addAclViewHeader(QVBoxLayout& layout, QWidget* parent, const QString& glyph, const QString& title,
                         std::function<void()> close) {
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(parent);
    icon->setPixmap(IconFont::pixmap(glyph, QColor(0xFF43A047), 24, parent->devicePixelRatioF()));
    header->addWidget(icon);
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("aclViewTitle"));
    QFont font = label->font();
    font.setPixelSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label takes the spare width, which pushes the close button to the right edge.
    header->addWidget(label, 1);
    header->addWidget(new WorkspaceViewCloseButton(std::move(close), parent));
    layout.addLayout(header);
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout.addWidget(divider);
    return label;
}

// An empty glyph gives a spinner, an empty text no label, and an empty callback no close button.
// The script editor's loading page uses all three.
QWidget* newAclViewNotice(QWidget* parent, const QString& glyph, const QString& text, std::function<void()> close) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout;
    top->addStretch();
    // Tested before the move, since a button with an empty callback would do nothing.
    if (close) top->addWidget(new WorkspaceViewCloseButton(std::move(close), page));
    layout->addLayout(top);
    layout->addStretch();
    if (glyph.isEmpty()) {
        layout->addWidget(new BusySpinner(36, page), 0, Qt::AlignHCenter);
    } else {
        auto* icon = new QLabel(page);
        // Drawn for the screen's pixel ratio, so the icon stays sharp on scaled displays.
        icon->setPixmap(IconFont::pixmap(glyph, QColor(0xFF616161), 56, page->devicePixelRatioF()));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
    }
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, page);
        label->setObjectName(QStringLiteral("aclViewNotice"));
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    layout->addStretch(2);
    return page;
}

}  // namespace fernhollow::ui
