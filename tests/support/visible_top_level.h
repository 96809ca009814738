#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "support/wait_for_event.h"

namespace fernhollow::testing {

// The visible top-level window of type T once one shows (a picker or a dialog opened by a key),
// or null after `timeoutMs`.
template <class T>
T* waitForVisibleTopLevel(int timeoutMs = 5000) {
    T* found = nullptr;
    static_cast<void>(fernhollow::testing::waitForEvent(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* typed = qobject_cast<T*>(top); typed && typed->isVisible()) found = typed;
            return found != nullptr;
        },
        timeoutMs));
    return found;
}

}  // namespace fernhollow::testing
