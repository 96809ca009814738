#pragma once

// Checks of the fit suite: a screen opened in a 1280x800 main window lies inside it, its buttons
// show, and its drop-down lists open to show their choices.

#include <algorithm>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "support/ui_screenshots.h"

namespace fernhollow::ui::testing {

// A test case's name for a kind: its blanks as underscores.
inline std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(0);
    }
}

inline void placeLaptopWindow(QWidget& window) {
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

inline QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

inline void expectInsideWindow(const QWidget* screen, const QWidget* window) {
    const QRect outer = globalRect(window);
    const QRect inner = globalRect(screen);
    EXPECT_TRUE(outer.contains(inner)) << screen->objectName().toStdString() << " at " << inner.x() << ","
                                        << inner.y() << " " << inner.width() << "x" << inner.height()
                                        << " runs past the window " << outer.width() << "x" << outer.height();
}

// The button is shown, not cut off by the screen's edge nor by a scroll area it sits in.
inline void expectButtonShowing(const QWidget* screen, const QPushButton* button) {
    ASSERT_TRUE(button->isVisibleTo(screen)) << button->objectName().toStdString();
    const QRect rect(button->mapTo(screen, QPoint(0, 0)), button->size());
    EXPECT_TRUE(screen->rect().contains(rect)) << button->text().toStdString() << " is cut off";
    for (const QWidget* up = button->parentWidget(); up && up != screen; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<const QScrollArea*>(up)) {
            const QRect port(scroll->viewport()->mapTo(screen, QPoint(0, 0)), scroll->viewport()->size());
            EXPECT_TRUE(port.contains(rect)) << button->text().toStdString() << " needs scrolling to reach";
        }
    }
}

// How many rows of the open popup show whole.
inline int wholeRowsShowing(QComboBox* combo) {
    QAbstractItemView* view = combo->view();
    const QRect port = view->viewport()->rect();
    int rows = 0;
    for (int row = 0; row < combo->count(); ++row) {
        const QRect cell = view->visualRect(combo->model()->index(row, combo->modelColumn()));
        // A row shows whole when its full height lies in the list (long texts may run past its width).
        if (cell.isValid() && cell.top() >= port.top() && cell.bottom() <= port.bottom()) ++rows;
    }
    return rows;
}

// Each enabled drop-down list opens to show at least `atLeast` rows, or all of them when it has fewer.
inline void expectCombosOpenToRows(QWidget* screen, const QString& suite, const QString& name, int atLeast = 5) {
    int shot = 0;
    for (QComboBox* combo : screen->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(screen) || !combo->isEnabled() || combo->count() == 0) continue;
        combo->showPopup();
        settle();
        const int wanted = std::min(atLeast, combo->count());
        const int showing = wholeRowsShowing(combo);
        EXPECT_GE(showing, wanted) << combo->objectName().toStdString() << " opens to " << showing << " of "
                                   << combo->count() << " rows";
        if (showing < wanted || shot == 0)
            fernhollow::testing::saveScreenshot(combo->view()->window(), suite, name + "_list" + QString::number(shot));
        ++shot;
        combo->hidePopup();
        settle();
    }
}

}  // namespace fernhollow::ui::testing
