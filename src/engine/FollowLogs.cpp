#include "engine/FollowLogs.h"

#include <sys/stat.h>

#include "engine/AppendedLines.h"
#include "sources/LogFollower.h"

namespace tallyrook {

std::vector<uint64_t> FileSizesNow(const std::vector<std::string>& files) {
    std::vector<uint64_t> sizes;
    sizes.reserve(files.size());
    for (const std::string& file : files) {
        struct stat st;
        sizes.push_back(::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
    }
    return sizes;
}

FollowEnd FollowLogs(const RunInput& input, const FollowPlan& plan, FollowOutput& output,
                     const std::atomic<bool>& stop) {
    FollowEnd end;
    LogFollower follower(plan.Folders, plan.Recursive);
    for (const auto& [dev, ino] : plan.Ignored)
        follower.Ignore(dev, ino);
    std::vector<CodePageId> pages = input.FilePages;
    std::vector<bool> pageKnown(pages.size(), true);
    // The followed files are the run's files but its streams (opening a FIFO
    // again would wait for a writer), then new ones: fileOf tells a followed
    // file's number in the run's (and the output's) count.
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
    AppendedLines scan(input);
    ChunkOutput out;
    bool goOn = true;
    while (goOn && !stop) {
        follower.Check([&](const FollowEvent& event) {
            if (!goOn) return;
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
                    output.SetFilePage(file, pages[file]);
                }
            }
            if (event.What != FollowEvent::Kind::Lines) return;
            scan.Scan(event.Lines, file < pages.size() ? pages[file] : CodePageId::Utf8, out);
            end.Kept += out.Kept;
            if (out.Text.empty()) return;
            goOn = output.Lines({out.Text.data(), out.Text.size(), out.Starts.data(),
                                 out.Starts.size(), static_cast<int32_t>(file)});
        });
        if (!goOn || !output.Flush()) break;
        if (follower.Wait(stop, output.WatchedFd())) {
            end.OutputClosed = true;
            break;
        }
    }
    return end;
}

}  // namespace tallyrook
