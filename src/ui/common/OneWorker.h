#pragma once
// One computation at a time on a worker thread, its result handed to the
// owner on the window's thread. A new one, or the end of the worker (with its
// owner), cancels the one under way and waits for it; the result of a
// cancelled or older one is dropped.

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace tallyrook::ui {

class OneWorker {
  public:
    explicit OneWorker(QObject* owner) : owner_(owner) {}
    ~OneWorker() { Stop(); }
    OneWorker(const OneWorker&) = delete;
    OneWorker& operator=(const OneWorker&) = delete;

    // work(cancel) runs on the worker thread; done(result) then on the
    // owner's thread, unless another Start or Stop came first.
    template <typename Result>
    void Start(std::function<Result(const std::atomic<bool>*)> work,
               std::function<void(Result)> done) {
        Stop();
        const uint64_t generation = ++generation_;
        thread_ = std::thread([this, work = std::move(work), done = std::move(done), generation] {
            Result result = work(&cancel_);
            // Queued: dropped when the owner is gone before it runs.
            QMetaObject::invokeMethod(
                owner_,
                [this, done, result = std::move(result), generation]() mutable {
                    if (generation != generation_) return;
                    if (thread_.joinable()) thread_.join();
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // A computation was started and its result not yet handed over (nor it
    // stopped): asked on the owner's thread.
    bool Busy() const { return thread_.joinable(); }

    // Cancels the computation under way and waits for its thread.
    void Stop() {
        ++generation_;
        cancel_.store(true);
        if (thread_.joinable()) thread_.join();
        cancel_.store(false);
    }

  private:
    QObject* owner_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    uint64_t generation_ = 0;  // changed on the owner's thread only
};

}  // namespace tallyrook::ui
