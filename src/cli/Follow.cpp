#include "cli/Follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/AppendedLines.h"
#include "sources/LogFollower.h"

namespace tallyrook::cli {

FollowEnd FollowLogs(const RunInput& input, const FollowPlan& plan, TerminalSink& sink,
                     const std::atomic<bool>& stop) {
    FollowEnd end;
    LogFollower follower(plan.Folders, plan.Recursive);
    // A file new in a folder that is the output itself would be read back
    // as it is printed, without end.
    struct stat output;
    if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode))
        follower.Ignore(output.st_dev, output.st_ino);
    std::vector<CodePageId> pages = input.FilePages;
    std::vector<bool> pageKnown(pages.size(), true);
    // The followed files are the run's files but its streams (opening a FIFO
    // again would wait for a writer), then new ones: fileOf tells a followed
    // file's number in the run's (and the sink's) count.
    std::vector<size_t> runFile;
    for (size_t i = 0; i < input.Files.size(); ++i) {
        if (i < plan.Streams.size() && plan.Streams[i]) continue;
        follower.AddFile(input.Files[i], i < plan.StartSizes.size() ? plan.StartSizes[i] : 0);
        runFile.push_back(i);
    }
    const auto fileOf = [&](size_t followed) {
        return followed < runFile.size() ? runFile[followed]
                                         : input.Files.size() + (followed - runFile.size());
    };
    sink.StreamFromNowOn();
    AppendedLines scan(input);
    ChunkOutput out;
    // Standard output is watched for its reader going away while the logs
    // are quiet, unless it is not open at all (a write then fails).
    const int outputFd = ::fcntl(STDOUT_FILENO, F_GETFL) != -1 ? STDOUT_FILENO : -1;
    while (!stop && !sink.OutputClosed() && !sink.OutputFailed()) {
        follower.Check([&](const FollowEvent& event) {
            const size_t file = fileOf(event.File);
            if (plan.PageOf) {
                pages.resize(fileOf(follower.FileCount()), CodePageId::Utf8);
                pageKnown.resize(pages.size(), false);
                // A file new under its name may be in another page, told by
                // its first bytes once it has lines.
                if (event.What != FollowEvent::Kind::Lines) {
                    pageKnown[file] = false;
                } else if (!pageKnown[file]) {
                    pages[file] = plan.PageOf(follower.Path(event.File));
                    pageKnown[file] = true;
                    sink.SetFilePage(file, pages[file]);
                }
            }
            if (event.What != FollowEvent::Kind::Lines) return;
            scan.Scan(event.Lines, file < pages.size() ? pages[file] : CodePageId::Utf8, out);
            end.Kept += out.Kept;
            if (out.Text.empty()) return;
            sink.Lines({out.Text.data(), out.Text.size(), out.Starts.data(), out.Starts.size(),
                        static_cast<int32_t>(file)});
        });
        if (!sink.Flush()) break;
        if (follower.Wait(stop, outputFd)) {
            end.OutputClosed = true;
            break;
        }
    }
    sink.Flush();
    end.OutputClosed = end.OutputClosed || sink.OutputClosed();
    return end;
}

}  // namespace tallyrook::cli
