#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "ui/shell/message_bar.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {

// The child of `root` named `objectName` once it is shown; a test failure and nullptr otherwise.
template <class Widget>
Widget* waitForShown(QWidget* root, const QString& objectName) {
    Widget* found = nullptr;
    const bool shown = fernhollow::testing::waitForEvent([&] {
        found = root->findChild<Widget*>(objectName);
        return found != nullptr && found->isVisible();
    });
    if (!shown) ADD_FAILURE() << "nothing shown named " << objectName.toStdString();
    return shown ? found : nullptr;
}

// A click near the control's left edge (check boxes have their box there).
inline void clickControl(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

// The text of the message bar shown over `on`, empty when there is none.
inline QString messageBarText(QWidget* on) {
    auto* bar = MessageBar::current(on);
    return bar ? bar->text() : QString();
}

}  // namespace fernhollow::ui::testing
