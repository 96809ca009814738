#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

namespace fernhollow::ui {

// Runs `work` on a pool thread and hands its result to `done` on the UI thread, unless `context`
// is gone by then. `work` must not throw and must not touch widgets.
template <class R>
void runInBackground(QObject* context, std::function<R()> work, std::function<void(R)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result]() mutable {
                if (guard) done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace fernhollow::ui
