#include "state/TabFollow.h"

#include <algorithm>
#include <optional>

#include "engine/FollowLogs.h"
#include "engine/Utf8Lines.h"
#include "sources/FilePage.h"
#include "state/TabRun.h"

namespace tallyrook {
namespace {

// Gathers the lines of one look at the files; Flush hands them on.
class TabOutput final : public FollowOutput {
  public:
    // utf8: turns the lines into UTF-8; null: they stay as the logs hold them.
    TabOutput(Utf8Lines* utf8, const std::function<bool(std::shared_ptr<const ResultLines>)>& show)
        : utf8_(utf8), show_(show) {}

    bool Lines(const LineBatch& batch) override {
        const LineBatch& lines = utf8_ ? utf8_->Convert(batch) : batch;
        if (!pending_) pending_ = std::make_shared<ResultLines>();
        pending_->AppendText(std::string_view(lines.Text, lines.Size));
        return true;
    }
    void SetFilePage(size_t file, CodePageId page) override {
        if (utf8_) utf8_->SetFilePage(file, page);
    }
    bool Flush() override {
        if (!pending_) return true;
        return show_(std::move(pending_));
    }

  private:
    Utf8Lines* utf8_;
    const std::function<bool(std::shared_ptr<const ResultLines>)>& show_;
    std::shared_ptr<ResultLines> pending_;
};

}  // namespace

int64_t FollowOnTab(RunInput input, const TabFollowPlan& plan, CodePageId legacy,
                    const std::function<bool(std::shared_ptr<const ResultLines>)>& show,
                    const std::atomic<bool>& stop) {
    // The files the run searched: those listed up to LastFileIndex.
    input.Files.resize(std::min<size_t>(input.Files.size(),
                                        static_cast<size_t>(std::max(input.LastFileIndex + 1, 0))));
    // The pages as the run told them: the lines come in the page the run
    // kept its lines in.
    const CodePageId shown = TellFilePages(input, legacy);
    std::optional<Utf8Lines> utf8;
    if (shown == CodePageId::Utf8) utf8.emplace(input.FilePages, legacy);
    FollowPlan follow;
    follow.StartSizes = plan.StartSizes;
    // An empty entry names no file: it is passed over, as a stream is.
    for (const std::string& file : input.Files)
        follow.Streams.push_back(file.empty());
    if (!plan.Folder.empty()) follow.Folders.push_back(plan.Folder);
    follow.Recursive = plan.Recursive;
    follow.PageOf = [legacy](const std::string& path) { return CodePageOfFile(path, legacy); };
    TabOutput output(utf8 ? &*utf8 : nullptr, show);
    return FollowLogs(input, follow, output, stop).Kept;
}

}  // namespace tallyrook
