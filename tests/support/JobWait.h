#pragma once

// A test's own wait for a database worker's answer: a form never waits so, it goes on in the answer.

#include "platform/base/Exception.h"
#include "platform/db/DatabaseWorker.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>

// Runs job on the worker and spins a local event loop until its answer is in (at most a minute); raises again
// what the job raised, and Exception with the refusal's text when the worker refused the job. Called on the
// thread that made the worker.
inline void runAndWait(DatabaseJobQueue &jobs, DatabaseJobQueue::Job job)
{
    struct State {
        QEventLoop loop;
        bool done = false;
        std::exception_ptr error;
        Outcome ran = Outcome::goOn();
    };
    auto state = std::make_shared<State>();
    jobs.run(std::move(job), nullptr, [state](const Outcome &ran, std::exception_ptr error) {
        state->ran = ran;
        state->error = error;
        state->done = true;
        state->loop.quit();
    });
    if (!state->done) {
        QTimer::singleShot(60000, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done)
        qFatal("the database worker never answered");
    if (state->error)
        std::rethrow_exception(state->error);
    if (!state->ran.goesOn())
        throw Exception(state->ran.text());
}

// runAndWait for a job with a value.
template <typename Result> Result callAndWait(DatabaseJobQueue &jobs, std::function<Result(DbConnection &)> job)
{
    auto value = std::make_shared<std::optional<Result>>();
    runAndWait(jobs, [value, job = std::move(job)](DbConnection &connection) { value->emplace(job(connection)); });
    return std::move(**value);
}
