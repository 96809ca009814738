/*
 * Empties a layout from its front until nothing is left, hiding each widget now and destroying it
 * later.
 */
#include "ui/formula/layout_rows.h"

#include <QLayout>
#include <QWidget>

namespace fernhollow::ui {

void clearLayoutRows(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt handed the item over; it does not own its widget, so deleteLater still finishes
        // that.
        delete item;
    }
}

}  // namespace fernhollow::ui
