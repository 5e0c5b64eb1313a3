#pragma once

#include <QObject>
#include <QThread>
#include <memory>
#include <optional>
#include <utility>

// Runs work, a call that only blocks (files, a child's end, a tool), on a
// thread of its own so the window keeps answering, and hands its result to
// done on context's thread once it is over; done is dropped when context
// has gone by then. work must not touch context's widgets.
template <typename Work, typename Done> void RunInBackground(QObject *context, Work work, Done done)
{
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    QThread *thread =
        QThread::create([work = std::move(work), result]() { result->emplace(work()); });
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)]() { done(std::move(**result)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
