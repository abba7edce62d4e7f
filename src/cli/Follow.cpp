#include "cli/Follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyrook::cli {
namespace {

class TerminalOutput final : public FollowOutput {
  public:
    // Standard output is watched for its reader going away while the logs
    // are quiet, unless it is not open at all (a write then fails).
    explicit TerminalOutput(TerminalSink& sink)
        : sink_(sink), watched_(::fcntl(STDOUT_FILENO, F_GETFL) != -1 ? STDOUT_FILENO : -1) {}

    bool Lines(const LineBatch& batch) override {
        sink_.Lines(batch);
        return Open();
    }
    void SetFilePage(size_t file, CodePageId page) override { sink_.SetFilePage(file, page); }
    bool Flush() override { return sink_.Flush() && Open(); }
    int WatchedFd() const override { return watched_; }

  private:
    bool Open() const { return !sink_.OutputClosed() && !sink_.OutputFailed(); }
    TerminalSink& sink_;
    int watched_;
};

}  // namespace

FollowEnd FollowLogs(const RunInput& input, FollowPlan plan, TerminalSink& sink,
                     const std::atomic<bool>& stop) {
    // A file new in a folder that is the output itself would be read back
    // as it is printed, without end.
    struct stat output;
    if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode))
        plan.Ignored.emplace_back(output.st_dev, output.st_ino);
    sink.StreamFromNowOn();
    TerminalOutput out(sink);
    FollowEnd end;
    if (!sink.OutputClosed() && !sink.OutputFailed())
        end = tallyrook::FollowLogs(input, plan, out, stop);
    sink.Flush();
    end.OutputClosed = end.OutputClosed || sink.OutputClosed();
    return end;
}

}  // namespace tallyrook::cli
