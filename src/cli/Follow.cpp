#include "cli/Follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/AppendedLines.h"
#include "engine/StatusText.h"
#include "sources/LogFollower.h"

namespace tallyrook::cli {

FollowEnd FollowLogs(const RunInput& input, const FollowPlan& plan, TerminalSink& sink,
                     const volatile std::sig_atomic_t& stop) {
    FollowEnd end;
    LogFollower follower(plan.Folders, plan.Recursive);
    // A file new in a folder that is the output itself would be read back
    // as it is printed, without end.
    struct stat output;
    if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode))
        follower.Ignore(output.st_dev, output.st_ino);
    std::vector<CodePageId> pages = input.FilePages;
    std::vector<bool> pageKnown(pages.size(), true);
    for (size_t i = 0; i < input.Files.size(); ++i)
        follower.AddFile(input.Files[i], i < plan.StartSizes.size() ? plan.StartSizes[i] : 0);
    sink.StreamFromNowOn();
    AppendedLines scan(input);
    ChunkOutput out;
    // Standard output is watched for its reader going away while the logs
    // are quiet, unless it is not open at all (a write then fails).
    const int outputFd = ::fcntl(STDOUT_FILENO, F_GETFL) != -1 ? STDOUT_FILENO : -1;
    while (!stop && !sink.OutputClosed() && !sink.OutputFailed()) {
        follower.Check([&](const FollowEvent& event) {
            if (plan.PageOf) {
                pages.resize(follower.FileCount(), CodePageId::Utf8);
                pageKnown.resize(follower.FileCount(), false);
                // A file new under its name may be in another page, told by
                // its first bytes once it has lines.
                if (event.What != FollowEvent::Kind::Lines) {
                    pageKnown[event.File] = false;
                } else if (!pageKnown[event.File]) {
                    pages[event.File] = plan.PageOf(follower.Path(event.File));
                    pageKnown[event.File] = true;
                    sink.SetFilePage(event.File, pages[event.File]);
                }
            }
            if (event.What != FollowEvent::Kind::Lines) return;
            scan.Scan(event.Lines, event.File < pages.size() ? pages[event.File] : CodePageId::Utf8,
                      out);
            end.Kept += out.Kept;
            if (out.Text.empty()) return;
            sink.Lines({out.Text.data(), out.Text.size(), out.Starts.data(), out.Starts.size(),
                        static_cast<int32_t>(event.File)});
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

std::string FollowSummary(const RunInput& input, const RunOutcome& outcome, int64_t lines) {
    SummaryInput summary;
    summary.LinesCounter = lines;
    summary.SourceTitle = input.SourceTitle;
    summary.SelectedSet = input.SelectedSet;
    summary.PresetName = input.PresetName;
    summary.HasTerms = outcome.HasTerms;
    summary.Separator = input.Separator;
    summary.ColumnNames = &outcome.ColumnNames;
    return BuildSummary(summary);
}

}  // namespace tallyrook::cli
