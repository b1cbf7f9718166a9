#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

// Work that may take seconds (a key derived from a password, a data file copied, checked
// or keyed anew) runs on a worker thread while the window keeps painting: the cursor
// waits, input is held back until the work is done, and after a moment a small box says
// what is being done. The caller waits for the result as if the work ran on its own
// thread, so the data session is still used by one thread at a time.
namespace BusyWork {

// Runs `work` on a worker thread and returns when it is done.
void runInWorker(QWidget* window, const QString& what, const std::function<void()>& work);

template <class F> std::invoke_result_t<F&> run(QWidget* window, const QString& what, F&& work) {
    using R = std::invoke_result_t<F&>;
    std::optional<R> result;
    runInWorker(window, what, [&] { result.emplace(work()); });
    return std::move(*result);
}

// Runs `f` on the windows' thread and waits until it is done; at once when called there.
void onWindowThread(const std::function<void()>& f);

// Runs `ask` on the windows' thread and waits for its answer: for a question that the
// work itself must put to the user (the password of a backup).
template <class F> std::invoke_result_t<F&> askFromWorker(F&& ask) {
    using R = std::invoke_result_t<F&>;
    std::optional<R> answer;
    onWindowThread([&] { answer.emplace(ask()); });
    return std::move(*answer);
}

// How long the work runs before the box shows; a test may set 0 to see it at once.
void setBoxDelayMs(int ms);

} // namespace BusyWork
