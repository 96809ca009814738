/*
 * Builds the centred mark-over-text page that stands in for a grid, and the icon label used as its
 * mark.
 */
#include "ui/acl/data/acl_data_states.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

QWidget* centredState(QWidget* top, QLabel* text, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    // Equal stretches above and below keep the pair in the vertical middle. The layout makes both
    // widgets children of the page, so they are deleted with it.
    column->addStretch();
    column->addWidget(top, 0, Qt::AlignHCenter);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);  // the full width, so a long path is not cut
    column->addStretch();
    return page;
}

QLabel* stateGlyph(const QString& name, ColorRole role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(name, Theme::instance().color(role), 44));
    return label;
}

}  // namespace fernhollow::ui
