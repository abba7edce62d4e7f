#include "ui/IdleIndexer.h"

#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "base/FileIO.h"
#include "base/Problem.h"
#include "config/Settings.h"
#include "engine/SearchRun.h"
#include "engine/SpanBuild.h"
#include "engine/SpanIndex.h"
#include "sources/LogFile.h"
#include "state/ViewState.h"
#include "ui/TFmQuernwick.h"
#include "ui/TimelineStrip.h"
#include "ui/common/LocalText.h"
#include "ui/dialogs/TFmCounts.h"

namespace tallyrook::ui {
namespace {

// How often the window is looked at while no pass is under way, and how
// often a pass's progress is shown.
constexpr int kLookMs = 1000;
constexpr int kProgressMs = 250;
constexpr int kLineWidth = 480;  // pixels at most

// The idle class of the I/O scheduler (linux/ioprio.h): its reads wait for
// every other reader of the disk.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

// The files each tab searches (those listed up to LastFileIndex), the
// current tab's first, each once.
std::vector<std::string> FilesOf(const ViewState& state) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    for (int k = 0; k < kTabCount; ++k) {
        const TProgramSettings& tab = state.TabStates[(state.CurrentTab + k) % kTabCount];
        const size_t listed = std::min<size_t>(
            tab.Files.size(), static_cast<size_t>(std::max<int32_t>(tab.LastFileIndex + 1, 0)));
        for (size_t i = 0; i < listed; ++i)
            if (!tab.Files[i].empty() && seen.insert(tab.Files[i]).second)
                files.push_back(tab.Files[i]);
    }
    return files;
}

// What the tabs show, cheaply told apart from what they showed before: a tab
// that gets a source changes its title, its count of files or its ends.
size_t SourcesOf(const ViewState& state) {
    size_t h = 0;
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    const std::hash<std::string> text;
    for (const TProgramSettings& tab : state.TabStates) {
        mix(text(tab.SourceTitle));
        mix(tab.Files.size());
        mix(static_cast<size_t>(tab.LastFileIndex));
        if (!tab.Files.empty()) {
            mix(text(tab.Files.front()));
            mix(text(tab.Files.back()));
        }
    }
    return h;
}

QString SizeText(uint64_t bytes) {
    const double mib = static_cast<double>(bytes) / (1 << 20);
    if (mib >= 1024) return QString::number(mib / 1024, 'f', 1) + " GiB";
    return QString::number(mib, 'f', mib < 10 ? 1 : 0) + " MiB";
}

QString FilesText(size_t n) {
    return QString::number(n) + (n == 1 ? " file" : " files");
}

}  // namespace

IdleIndexer::IdleIndexer(const ViewState& state, const ConfigurableSettings& settings,
                         std::function<bool()> busy, QWidget* parent)
    : QObject(parent),
      state_(state),
      settings_(settings),
      busy_(std::move(busy)),
      indexDir_(DefaultIndexDir()) {
    setObjectName("IdleIndexer");
    line_ = new QLabel(parent);
    line_->setObjectName("LblIndexing");
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Greyed: a note beside the result's summary.
    QPalette grey = line_->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    line_->setPalette(grey);
    line_->hide();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &IdleIndexer::Look);
    timer_->start(LookMs());
}

IdleIndexer* IdleIndexer::ForWindow(TFmQuernwick& window, QWidget* parent) {
    const TFmQuernwick* w = &window;
    return new IdleIndexer(
        window.State(), window.Settings(),
        [w] {
            return w->Running() || (w->FmCounts() && w->FmCounts()->counting()) ||
                   (w->Timeline() && w->Timeline()->counting());
        },
        parent);
}

IdleIndexer::~IdleIndexer() {
    if (pass_) pass_->Stop = true;
    if (thread_.joinable()) thread_.join();
}

void IdleIndexer::SetIdleDelay(int ms) {
    idleDelayMs_ = ms;
    if (!indexing_) timer_->start(LookMs());
}

void IdleIndexer::RunStarts(RunInput& input) {
    input.IndexDir = indexDir_;
    lastBusy_ = Clock::now();
    due_ = true;  // the run may have been started on a new source
    StopPass();
    Show(QString());  // the status line is the run's
}

void IdleIndexer::SettingChanged() {
    if (!settings_.IndexWhenIdle) {
        StopPass();
        Show(QString());
    } else {
        due_ = true;
    }
}

void IdleIndexer::Look() {
    if (pass_ && pass_->Ended) EndPass();
    if (indexing_) {
        if (!settings_.IndexWhenIdle || busy_())
            StopPass();
        else
            ShowProgress();
        return;
    }
    if (pass_ || !settings_.IndexWhenIdle) return;  // a stopped pass winds down
    const Clock::time_point now = Clock::now();
    const size_t sources = SourcesOf(state_);
    if (sources != sources_ || busy_()) {
        // A new source or a computation: the idle time counts from now.
        sources_ = sources;
        due_ = true;
        lastBusy_ = now;
        return;
    }
    if (due_ && now - lastBusy_ >= std::chrono::milliseconds(idleDelayMs_)) {
        due_ = false;
        StartPass(FilesOf(state_));
    }
}

void IdleIndexer::StartPass(std::vector<std::string> files) {
    if (files.empty()) return;
    if (indexDir_.empty()) {
        if (named_.insert(std::string()).second)
            Show(
                tr("The logs are not indexed: there is no folder for the indexes (neither "
                   "XDG_CACHE_HOME nor HOME is set)"));
        return;
    }
    pass_ = std::make_unique<Pass>();
    pass_->Files = std::move(files);
    pass_->IndexDir = indexDir_;
    failures_.clear();
    indexing_ = true;
    thread_ = std::thread([this, pass = pass_.get(), hook = beforeFile_] {
        Work(*pass, hook);
        // Told at once rather than at the next look; dropped with this object.
        QMetaObject::invokeMethod(this, &IdleIndexer::Look, Qt::QueuedConnection);
    });
    timer_->start(kProgressMs);
}

void IdleIndexer::StopPass() {
    if (pass_ && pass_->Ended) EndPass();  // it went through every file
    if (!indexing_) return;
    // The thread sees it before its next span and ends on its own: the window
    // does not wait for it.
    pass_->Stop = true;
    indexing_ = false;
    due_ = true;
    lastBusy_ = Clock::now();
    Show(QString());
    timer_->start(LookMs());
}

void IdleIndexer::EndPass() {
    thread_.join();
    const std::unique_ptr<Pass> pass = std::move(pass_);
    const bool completed = !pass->Stop;
    if (completed) {
        indexing_ = false;
        timer_->start(LookMs());
        const QString failures = NewFailures(*pass);
        size_t indexed, newly;
        {
            const std::lock_guard<std::mutex> lock(pass->Lock);
            indexed = pass->Indexed;
            newly = pass->Newly;
            for (const std::string& path : pass->Succeeded)
                named_.erase(path);
        }
        // A pass that found every index up to date has nothing to tell.
        if (newly > 0)
            Show(tr("Logs indexed for fast searches: %1").arg(FilesText(indexed)) +
                 (failures.isEmpty() ? QString() : "; " + failures));
        else if (!failures.isEmpty())
            Show(failures.left(1).toUpper() + failures.mid(1));
        else
            Show(QString());
    }
    emit passEnded(completed);
}

void IdleIndexer::ShowProgress() {
    const QString failures = NewFailures(*pass_);
    // Told once there is more to it than looks at indexes up to date.
    if (pass_->Signed == 0 && failures.isEmpty()) return;
    Show(tr("Indexing the logs while idle: %1 of %2, %3")
             .arg(pass_->Looked.load())
             .arg(FilesText(pass_->Total), SizeText(pass_->Signed)) +
         (failures.isEmpty() ? QString() : "; " + failures));
}

QString IdleIndexer::NewFailures(Pass& pass) {
    const std::lock_guard<std::mutex> lock(pass.Lock);
    for (const auto& [path, why] : pass.Failures)
        if (named_.insert(path).second)
            failures_ +=
                (failures_.isEmpty() ? QString() : "; ") + tr("not indexed: ") + Local(why);
    pass.Failures.clear();
    return failures_;
}

int IdleIndexer::LookMs() const {
    return std::min(kLookMs, std::max(idleDelayMs_ / 2, 10));
}

void IdleIndexer::Show(const QString& text) {
    // On one line beside the summary; a long one (a failure's path) is cut in
    // its middle, and the tooltip holds it whole.
    line_->setText(line_->fontMetrics().elidedText(text, Qt::ElideMiddle, kLineWidth));
    line_->setToolTip(text);
    line_->setVisible(!text.isEmpty());
}

void IdleIndexer::Work(Pass& pass,
                       const std::function<void(size_t, const std::atomic<bool>&)>& hook) {
    // The lowest priority, for the processor and for the disk: whatever else
    // runs goes first.
    const pid_t self = ::gettid();
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 19);
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, self, kIoprioClassIdle << kIoprioClassShift);

    // An index folder that cannot take a file is told once for all the logs,
    // before any of them is read for nothing.
    std::string probe = pass.IndexDir + "/.probe-XXXXXX";
    const int fd = MakeFolders(pass.IndexDir) ? ::mkstemp(probe.data()) : -1;
    if (fd < 0) {
        const Problem problem{ProblemKind::IndexWrite, pass.IndexDir, errno};
        const std::lock_guard<std::mutex> lock(pass.Lock);
        pass.Failures.emplace_back(pass.IndexDir, Describe(problem));
        pass.Ended = true;
        return;
    }
    ::close(fd);
    ::unlink(probe.c_str());

    // Those worth indexing: whole regular files of a few spans at least, not
    // compressed (a compressed file is read as a stream, never by span).
    std::vector<std::string> chosen;
    for (const std::string& path : pass.Files) {
        if (pass.Stop) break;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (static_cast<uint64_t>(st.st_size) >> kDefaultSpanShift) < kMinSpansToIndex ||
            IsCompressedLogFile(path))
            continue;
        chosen.push_back(path);
    }
    pass.Total = chosen.size();

    using Outcome = FileIndexing::Outcome;
    for (size_t i = 0; i < chosen.size() && !pass.Stop; ++i) {
        if (hook) hook(i, pass.Stop);
        if (pass.Stop) break;
        const std::string& path = chosen[i];
        const FileIndexing r =
            IndexFile(path, pass.IndexDir, kDefaultSpanShift, 1, pass.Signed, &pass.Stop);
        const std::lock_guard<std::mutex> lock(pass.Lock);
        if (r.Result == Outcome::Indexed || r.Result == Outcome::UpToDate) {
            // Stopped, it may cover only a part of the file.
            if (!pass.Stop) ++pass.Indexed;
            if (!pass.Stop && r.Result == Outcome::Indexed) ++pass.Newly;
            pass.Succeeded.push_back(path);
        } else if (r.Result == Outcome::Failed && (r.OfIndex || r.Error != ENOENT)) {
            // A file gone since it was listed is passed over, as a run does.
            pass.Failures.emplace_back(
                path, Describe(r.OfIndex ? Problem{ProblemKind::IndexWrite, r.IndexPath, r.Error}
                                         : Problem{ProblemKind::Read, path, r.Error}));
        }
        // A log written to while it was read (Changed) is tried again at the
        // next pass; one grown too small or found compressed is no failure.
        ++pass.Looked;
    }
    pass.Ended = true;
}

}  // namespace tallyrook::ui
