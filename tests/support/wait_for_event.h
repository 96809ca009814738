#pragma once

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace fernhollow::testing {

// QTest::qWaitFor, but between two looks at `predicate` it sleeps until the next event arrives (at
// most 10 ms), not for a fixed 10 ms: a result a worker posts, a window's expose or a peer's reply
// is seen as it comes. A condition no event announces is still looked at every 10 ms.
template <typename Predicate>
[[nodiscard]] bool waitForEvent(Predicate predicate, int timeoutMs = 5000) {
    if (predicate()) return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate()) return true;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) break;
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(std::min<qint64>(10, remaining)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (!deadline.hasExpired());
    return predicate();
}

}  // namespace fernhollow::testing
