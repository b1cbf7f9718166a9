#pragma once

#include <QString>

#include <atomic>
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

// Runs `work` on a worker thread and returns when it is done. With `cancel`, the box has a
// button "取消" (and takes the keys and clicks meant for it; those for the window are
// dropped), which sets `cancel` for the work to look at; the work still ends on its own.
void runInWorker(QWidget* window, const QString& what, const std::function<void()>& work,
                 std::atomic<bool>* cancel = nullptr);

template <class F> std::invoke_result_t<F&> run(QWidget* window, const QString& what, F&& work) {
    using R = std::invoke_result_t<F&>;
    std::optional<R> result;
    runInWorker(window, what, [&] { result.emplace(work()); });
    return std::move(*result);
}

// As run(), for work that may be given up: `work` gets the flag that the box's "取消" sets.
template <class F>
std::invoke_result_t<F&, const std::atomic<bool>&> runCancellable(QWidget* window,
                                                                  const QString& what, F&& work) {
    using R = std::invoke_result_t<F&, const std::atomic<bool>&>;
    std::optional<R> result;
    std::atomic<bool> cancel{false};
    runInWorker(
        window, what, [&] { result.emplace(work(cancel)); }, &cancel);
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

// Whether work runs on a worker thread now: what the windows' thread does meanwhile (a
// timer's turn) leaves the data session alone.
bool working();

// How long the work runs before the box shows; a test may set 0 to see it at once.
void setBoxDelayMs(int ms);

} // namespace BusyWork
