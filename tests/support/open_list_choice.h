#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include "support/wait_for_event.h"

namespace fernhollow::testing {

// Clicks row `row` of a drop-down's open list; true once the list has closed. The list ignores a
// release right after it opens, and on a loaded machine a click on an entry has also been seen to
// leave it open with nothing chosen: then a person clicks again.
inline bool clickOpenListRow(QAbstractItemView* list, int row, int attempts = 5) {
    for (int attempt = 0; attempt < attempts && list->isVisible(); ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect entry = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        (void)fernhollow::testing::waitForEvent([list] { return !list->isVisible(); }, 2000);
    }
    return !list->isVisible();
}

}  // namespace fernhollow::testing
