#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QThread>

namespace fernhollow::ui {

// Runs `work` on a thread of its own and hands its result to `then` on the thread of `context`;
// nothing arrives once `context` is gone. `work` must not throw.
template <class T>
void runOffThread(QObject* context, std::function<T()> work, std::function<void(T)> then) {
    auto result = std::make_shared<T>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context, [then = std::move(then), result] { then(std::move(*result)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace fernhollow::ui
