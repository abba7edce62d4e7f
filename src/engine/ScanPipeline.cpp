#include "engine/ScanPipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "sources/LogFile.h"

namespace tallyrook {
namespace {

// What chunk results waiting to be merged may hold at most: enough to keep
// every core busy, and no more for threads beyond the cores, so that asking
// for many threads does not multiply the memory a run takes.
uint64_t MergeBudget(unsigned cores) {
    return std::max<uint64_t>(uint64_t{48} << 20, uint64_t{cores} * (uint64_t{16} << 20));
}

// What a stream's pieces waiting to be merged may hold. A stream at the head
// of the scan order has its pieces merged as they come; one behind it reads
// ahead this far and then waits, so memory stays bounded however long the
// stream and however many lines it keeps.
constexpr size_t kStreamPieceBudget = size_t{8} << 20;

struct Slot {
    ChunkOutput Output;
    ChunkDone Done;
    bool Ready = false;
    // A stream's lines handed on before its end, oldest first.
    std::deque<std::unique_ptr<ChunkOutput>> Pieces;
    size_t PieceBytes = 0;
};

}  // namespace

ScanPipeline::ScanPipeline(const std::vector<ScanFile>& files, const ScanSettings& settings,
                           unsigned threads, uint64_t chunkSize, size_t blockSize)
    : files_(files),
      settings_(settings),
      threads_(threads ? threads : 1),
      chunkSize_(std::max<uint64_t>(chunkSize, 1)),
      blockSize_(blockSize),
      dropped_(files.size()),
      open_(std::make_unique<OpenFile[]>(files.size())) {
    for (size_t f = 0; f < files_.size(); ++f) {
        const ScanFile& file = files_[f];
        if (file.Stream) {
            totalBytes_ += file.Size;
            tasks_.push_back({f, 0, UINT64_MAX});
            ++open_[f].Pending;
            continue;
        }
        if (file.Ranges.empty()) {
            totalBytes_ += file.Size;
            AddScanTasks(f, 0, UINT64_MAX);
        }
        for (const ByteRange& r : file.Ranges) {
            totalBytes_ += std::min(r.End, std::max(file.Size, r.Begin)) - r.Begin;
            AddScanTasks(f, r.Begin, r.End);
        }
        // Right after the scan, while its bytes are still in the page cache.
        if (SpanBuild* build = file.Build) {
            const uint64_t perTask = std::max<uint64_t>(1, chunkSize_ >> build->SpanShift);
            for (uint64_t k = build->From; k < build->To; k += perTask) {
                tasks_.push_back({f, k, std::min(build->To, k + perTask), true});
                ++open_[f].Pending;
            }
        }
    }
}

void ScanPipeline::AddScanTasks(size_t f, uint64_t begin, uint64_t end) {
    // The last chunk of the file reads on to wherever it ends now.
    const uint64_t size = files_[f].Size;
    do {
        const uint64_t left = end == UINT64_MAX ? (size > begin ? size - begin : 0) : end - begin;
        const uint64_t stop = left > chunkSize_ ? begin + chunkSize_ : end;
        tasks_.push_back({f, begin, stop});
        ++open_[f].Pending;
        begin = stop;
    } while (begin != end);
}

void ScanPipeline::Sign(const Task& task, SignatureBuilder& builder, std::vector<char>& buffer) {
    OpenFile& of = open_[task.File];
    SpanBuild& build = *files_[task.File].Build;
    // What is read from here on is the file of the identity the build took.
    WaitPastLastChange(build.Identity);
    for (uint64_t k = task.Begin; k < task.End; ++k) {
        if (!of.Source || !of.Source->Positioned()) {
            build.State[k - build.From].store(3, std::memory_order_release);
            continue;
        }
        try {
            SignSpan(*of.Source, build, k, builder, buffer);
        } catch (const std::bad_alloc&) {
            build.State[k - build.From].store(3, std::memory_order_release);
        }
    }
}

// Files whose chunks were not all scanned (a stop) are closed with open_.
ScanPipeline::~ScanPipeline() = default;

void ScanPipeline::Open(size_t f) {
    OpenFile& of = open_[f];
    OpenedLogFile opened = OpenLogFile(files_[f].Path, files_[f].Size);
    of.Source = std::move(opened.Source);
    of.Missing = opened.State == FileStatus::Missing;
    of.Failed = !of.Source;
    of.Trouble = std::move(opened.Trouble);
}

void ScanPipeline::ChunkDoneWith(size_t f) {
    OpenFile& of = open_[f];
    if (of.Pending.fetch_sub(1, std::memory_order_acq_rel) == 1) of.Source.reset();
}

void ScanPipeline::DropFile(size_t file) {
    // Read by workers without a lock: a stale value only costs a wasted scan.
    std::atomic_ref<uint8_t>(dropped_[file]).store(1, std::memory_order_relaxed);
}

// One run of the pipeline: a window of slots over the task list, the workers
// that fill them in any order and the merging thread that empties them in
// task order.
class ScanPipeline::Pass {
  public:
    Pass(ScanPipeline& pipeline, const std::function<bool(const ChunkDone&)>& merge,
         const std::function<bool()>& tick);
    bool Run();

  private:
    void Work();
    // The next task for this worker, waiting while the window is full;
    // false when there is none left or the run stops.
    bool TakeTask(size_t& t);
    void ScanTask(size_t t, ChunkScanner& scanner);
    // A stream's lines so far, moved into a piece for the merger; the scan
    // waits while the stream's pieces hold more than their budget.
    bool HandOnPiece(size_t t, ChunkOutput& out);
    // Merges task t: the pieces its stream handed on, then its result.
    bool MergeTask(size_t t);
    // Waits for task t's next piece or its end (ticking meanwhile); false
    // when the tick stops the run. piece stays null once the task is done.
    bool NextPiece(size_t t, std::unique_ptr<ChunkOutput>& piece);
    void StopWorkers();

    ScanPipeline& p_;
    const std::function<bool(const ChunkDone&)>& merge_;
    const std::function<bool()>& tick_;
    size_t window_ = 3;
    std::vector<std::unique_ptr<Slot>> slots_;

    std::mutex mutex_;
    std::condition_variable workerWake_, mergerWake_, pieceTaken_;
    std::vector<std::unique_ptr<ChunkOutput>> sparePieces_;  // reused: no fresh memory per piece
    size_t nextTask_ = 0;                                    // next task a worker takes
    size_t merged_ = 0;                                      // tasks merged so far
    size_t awaited_ = SIZE_MAX;  // the task the merger sleeps on, if it does
    size_t idleWorkers_ = 0;     // workers sleeping until the window moves
    std::atomic<bool> stop_{false};
    std::vector<std::thread> pool_;
};

ScanPipeline::Pass::Pass(ScanPipeline& pipeline, const std::function<bool(const ChunkDone&)>& merge,
                         const std::function<bool()>& tick)
    : p_(pipeline), merge_(merge), tick_(tick) {
    // Enough results may wait to keep every thread busy; many small files
    // need more of them, and their results are small.
    const std::vector<Task>& tasks = p_.tasks_;
    const uint64_t averageTask =
        tasks.empty() ? 1 : std::max<uint64_t>(p_.totalBytes_ / tasks.size(), 1);
    const bool smallTasks = averageTask < (uint64_t{256} << 10);
    // A result holds at most about twice its chunk's bytes (text and keys).
    const uint64_t perSlot = 2 * std::min(p_.chunkSize_, std::max<uint64_t>(averageTask, 64 << 10));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t wanted = smallTasks ? 64 : std::min(p_.threads_, cores) * 2 + 2;
    window_ = std::max<size_t>(3, std::min<uint64_t>(wanted, MergeBudget(cores) / perSlot));
    for (size_t i = 0; i < window_; ++i)
        slots_.push_back(std::make_unique<Slot>());
}

bool ScanPipeline::Pass::HandOnPiece(size_t t, ChunkOutput& out) {
    std::unique_ptr<ChunkOutput> piece;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sparePieces_.empty()) {
            piece = std::move(sparePieces_.back());
            sparePieces_.pop_back();
        }
    }
    if (!piece) piece = std::make_unique<ChunkOutput>();
    out.MoveLinesTo(*piece);
    Slot& slot = *slots_[t % window_];
    std::unique_lock<std::mutex> lock(mutex_);
    slot.PieceBytes += piece->LineBytes();
    slot.Pieces.push_back(std::move(piece));
    if (awaited_ == t) mergerWake_.notify_one();
    pieceTaken_.wait(lock, [&] { return stop_.load() || slot.PieceBytes <= kStreamPieceBudget; });
    return !stop_.load();
}

bool ScanPipeline::Pass::TakeTask(size_t& t) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++idleWorkers_;
    workerWake_.wait(lock, [&] {
        return stop_.load() || nextTask_ >= p_.tasks_.size() || nextTask_ < merged_ + window_;
    });
    --idleWorkers_;
    if (stop_.load() || nextTask_ >= p_.tasks_.size()) return false;
    t = nextTask_++;
    return true;
}

void ScanPipeline::Pass::ScanTask(size_t t, ChunkScanner& scanner) {
    const Task& task = p_.tasks_[t];
    Slot& slot = *slots_[t % window_];
    OpenFile& of = p_.open_[task.File];
    std::call_once(of.Opened, [&] { p_.Open(task.File); });
    slot.Done.Missing = of.Missing;
    slot.Done.OpenProblem = of.Failed && !of.Missing ? &of.Trouble : nullptr;
    // A file that turned out to be a stream (compressed since it was listed)
    // is read whole by its first task.
    const bool stream = of.Source && !of.Source->Positioned();
    if (!of.Source || (stream && task.Begin > 0)) return;
    std::atomic<uint64_t>* progress =
        of.Source->CountsFileBytes(&p_.bytesRead_) ? nullptr : &p_.bytesRead_;
    const PieceHandler handOn = [&](ChunkOutput& out) { return HandOnPiece(t, out); };
    const ScanFile& file = p_.files_[task.File];
    try {
        slot.Done.Completed = scanner.Scan(*of.Source, task.Begin, stream ? UINT64_MAX : task.End,
                                           file.Settings ? *file.Settings : p_.settings_,
                                           slot.Output, &stop_, progress, &handOn);
    } catch (const std::bad_alloc&) {
        // The lines kept so far stay; the run reports the file.
        slot.Done.Completed = false;
        slot.Output.Failure = {ENOMEM};
    }
    // Tells whether bytes already read lie past the file's end now.
    slot.Done.SizeAfter = of.Source->SizeNow();
}

void ScanPipeline::Pass::Work() {
    ChunkScanner scanner(p_.blockSize_);
    std::unique_ptr<SignatureBuilder> signer;  // made by the first signing task
    std::vector<char> signBuffer;
    for (size_t t; TakeTask(t);) {
        const Task& task = p_.tasks_[t];
        Slot& slot = *slots_[t % window_];
        slot.Output.Clear();
        slot.Done = ChunkDone{};
        slot.Done.File = task.File;
        slot.Done.Output = &slot.Output;
        if (task.Sign) {
            OpenFile& of = p_.open_[task.File];
            std::call_once(of.Opened, [&] { p_.Open(task.File); });
            if (!signer)
                signer = std::make_unique<SignatureBuilder>(p_.files_[task.File].Build->SpanShift);
            p_.Sign(task, *signer, signBuffer);
        } else if (!p_.Dropped(task.File)) {
            ScanTask(t, scanner);
        }
        p_.ChunkDoneWith(task.File);
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.Ready = true;
            wake = awaited_ == t;  // hand-overs of small files stay cheap
        }
        if (wake) mergerWake_.notify_one();
    }
}

bool ScanPipeline::Pass::NextPiece(size_t t, std::unique_ptr<ChunkOutput>& piece) {
    Slot& slot = *slots_[t % window_];
    std::unique_lock<std::mutex> lock(mutex_);
    while (!slot.Ready && slot.Pieces.empty()) {
        awaited_ = t;
        mergerWake_.wait_for(lock, std::chrono::milliseconds(100));
        awaited_ = SIZE_MAX;
        if (!slot.Ready && slot.Pieces.empty()) {
            lock.unlock();
            const bool goOn = tick_();
            lock.lock();
            if (!goOn) return false;
        }
    }
    if (slot.Pieces.empty()) return true;  // all pieces merged: the rest is ready
    piece = std::move(slot.Pieces.front());
    slot.Pieces.pop_front();
    slot.PieceBytes -= piece->LineBytes();
    return true;
}

bool ScanPipeline::Pass::MergeTask(size_t t) {
    Slot& slot = *slots_[t % window_];
    const size_t file = p_.tasks_[t].File;
    for (;;) {
        std::unique_ptr<ChunkOutput> piece;
        if (!NextPiece(t, piece)) return false;
        if (!piece) break;
        pieceTaken_.notify_all();
        ChunkDone done;
        done.File = file;
        done.Output = piece.get();
        bool ok = p_.Dropped(file) || merge_(done);
        if (ok) ok = tick_();
        std::lock_guard<std::mutex> lock(mutex_);
        sparePieces_.push_back(std::move(piece));
        if (!ok) return false;
    }
    bool ok = p_.tasks_[t].Sign || p_.Dropped(slot.Done.File) || merge_(slot.Done);
    if (ok) ok = tick_();
    if (!ok) return false;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.Ready = false;
        ++merged_;
        wake = idleWorkers_ > 0;
    }
    if (wake) workerWake_.notify_all();
    return true;
}

void ScanPipeline::Pass::StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    workerWake_.notify_all();
    pieceTaken_.notify_all();
    for (std::thread& th : pool_)
        th.join();
    pool_.clear();
}

bool ScanPipeline::Pass::Run() {
    // Whatever ends the merge (a stop, the end, an exception from a sink that
    // ran out of memory), the workers are stopped and joined first.
    struct JoinGuard {
        Pass& Owner;
        ~JoinGuard() { Owner.StopWorkers(); }
    } joinGuard{*this};
    // No more workers than results may wait: each holds a read buffer, and
    // one beyond the window would only wait for a slot.
    for (size_t i = 0; i < std::min<size_t>(p_.threads_, window_); ++i)
        pool_.emplace_back([this] { Work(); });
    bool ok = true;
    for (size_t t = 0; t < p_.tasks_.size() && ok; ++t)
        ok = MergeTask(t);
    return ok;
}

bool ScanPipeline::Run(const std::function<bool(const ChunkDone&)>& merge,
                       const std::function<bool()>& tick) {
    return Pass(*this, merge, tick).Run();
}

}  // namespace tallyrook
