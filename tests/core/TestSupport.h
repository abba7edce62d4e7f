/*
 * Gives tests a folder on disk that lives as long as its object, and a tab view that needs no
 * window. TempFolder makes the folder when constructed and removes it when destroyed; files go in
 * through Write and come back as raw bytes through ReadFile. RecordingHost stores what a run
 * passes to the view in public fields, and every callback except ShowLinesSoFar and Progress also
 * appends a tag to Calls, so a test can check the last values as well as their order.
 */
#pragma once
// Shared helpers of the core tests: a temporary folder and a tab view that records.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/ResultLines.h"
#include "state/TabRun.h"

namespace tallyrook::test {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tallyrook-test-XXXXXX").string();
        // mkdtemp replaces the six X in the buffer itself and makes the folder under that name, so
        // the pattern must be a writable string and not a literal.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Restore rights that a test took away, so everything can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // The rights come back before the iterator moves on, because the next increment is
            // what opens this folder and walks into it.
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    // The name may hold subfolders, as in "sub/c.log"; missing ones are made first. An existing
    // file is replaced.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string full = path_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }
    // The files in folder whose names end with `suffix`.
    static size_t Count(const std::string& folder, const std::string& suffix) {
        size_t n = 0;
        std::error_code ec;
        // With an error code passed in, a folder that cannot be opened gives an empty walk and the
        // count 0 instead of an exception.
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            // The length test comes first because the subtraction would wrap around for a name
            // shorter than the suffix. For "Temp0.txt" and ".txt" the comparison starts at 9 - 4 =
            // 5.
            n += name.size() >= suffix.size() &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        }
        return n;
    }
    // Direct entries only, subfolders included, in whatever order the file system gives them; sort
    // before comparing with a fixed list.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

  private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records every call a run shown on a tab makes, in order.
class RecordingHost : public TabView {
  public:
    std::vector<std::string> Calls;  // "status:ready", "request:...", ...
    std::vector<std::string> Statuses;
    std::vector<std::string> Errors;
    std::vector<std::string> Infos;
    std::string Request, Summary;
    std::string ViewText;    // what the view shows, lines ended by LF
    std::string ViewerFile;  // file handed to the text viewer
    std::string LoadedFile;
    bool ViewCleared = false;
    bool Found = false, ColorSet = false;
    // Stays at -2 until ColumnsChanged is called.
    int32_t MaxColumn = -2;
    std::optional<CodePageId> LinePage;
    uint64_t LastProgress = 0, ProgressTotal = 0;

    // What the view showed while the run went on, and whether all of it came
    // before the summary.
    std::string LinesSoFar;
    // Counts calls, even those that bring no lines; ShowLinesSoFar leaves no tag in Calls.
    size_t SoFarCalls = 0;
    bool SoFarBeforeSummary = true;
    void ShowLinesSoFar(std::shared_ptr<const ResultLines> r) override {
        ++SoFarCalls;
        // A summary counts as shown once its text is not empty. The flag is never set back to
        // true, so one late call is enough to fail a check.
        if (!Summary.empty()) SoFarBeforeSummary = false;
        for (size_t i = 0; r && i < r->LineCount(); ++i) {
            LinesSoFar += r->Line(i);
            LinesSoFar += '\n';
        }
    }

    void ClearView() override {
        ViewCleared = true;
        ViewText.clear();
        Calls.push_back("clear");
    }
    void ShowRequestLabel(const std::string& t) override {
        Request = t;
        Calls.push_back("request");
    }
    void ShowSummaryLabel(const std::string& t) override {
        Summary = t;
        Calls.push_back("summary");
    }
    void LoadViewFromResult(std::shared_ptr<const ResultLines> r) override {
        Calls.push_back("view:memory");
        ViewText.clear();
        // A null result is accepted and leaves the view empty.
        for (size_t i = 0; r && i < r->LineCount(); ++i) {
            ViewText += r->Line(i);
            ViewText += '\n';
        }
    }
    void LoadViewFromFile(const TempFile& file) override {
        Calls.push_back("view:file");
        LoadedFile = file.Path;
        ViewText.clear();
        // Through the descriptor, as the window reads it.
        char buf[4096];
        off_t at = 0;
        // pread takes its own offset and leaves the descriptor's position alone. A file of 5000
        // bytes comes as 4096, then 904, then 0, which ends the loop; an error returns -1 and ends
        // it too.
        for (ssize_t n; (n = ::pread(file.Fd, buf, sizeof buf, at)) > 0; at += n)
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != '\r') ViewText += buf[i];
    }
    void UseLinePage(CodePageId page) override {
        LinePage = page;
        Calls.push_back("page");
    }
    void OpenInTextViewer(const std::string& path) override {
        Calls.push_back("viewer");
        ViewerFile = path;
    }
    void SetSearchBoxColor(SearchBoxColor c) override {
        ColorSet = true;
        // Means something only when ColorSet is true, since false is also the starting value.
        Found = c == SearchBoxColor::Found;
        Calls.push_back("color");
    }
    void ShowInfo(const std::string& t) override {
        Infos.push_back(t);
        Calls.push_back("info");
    }
    void ReportError(const std::string& t) override {
        Errors.push_back(t);
        Calls.push_back("error");
    }
    void ChangeStatus(const std::string& s) override {
        Statuses.push_back(s);
        Calls.push_back("status:" + s);
    }
    void ColumnsChanged(int32_t maxColumn, const ColumnNameArray&) override {
        MaxColumn = maxColumn;
        Calls.push_back("columns");
    }
    void Progress(uint64_t done, uint64_t total) override {
        // Only the latest pair is kept, and Calls gets no tag, so progress reports do not disturb
        // checks on the order of calls.
        LastProgress = done;
        ProgressTotal = total;
    }
};

}  // namespace tallyrook::test
