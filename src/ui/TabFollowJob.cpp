#include "ui/TabFollowJob.h"

#include <QMetaObject>

namespace tallyrook::ui {

TabFollowJob::TabFollowJob(RunInput input, TabFollowPlan plan, CodePageId legacy, QObject* parent)
    : QObject(parent) {
    worker_ = std::thread([this, input = std::move(input), plan = std::move(plan), legacy] {
        const auto show = [this](std::shared_ptr<const ResultLines> lines) {
            // Queued on the job: dropped when the job is gone before it runs.
            QMetaObject::invokeMethod(
                this, [this, lines] { emit linesCame(lines); }, Qt::QueuedConnection);
            return !stop_.load();
        };
        FollowOnTab(input, plan, legacy, show, stop_);
    });
}

TabFollowJob::~TabFollowJob() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

}  // namespace tallyrook::ui
