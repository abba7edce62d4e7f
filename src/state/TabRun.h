#pragma once
// A search run shown on a result tab. The engine reports data; this turns it
// into what the tab's window shows, in the order the window shows it: the
// status of each stage, the request and summary labels, the column panel,
// the result (in the view or handed to the text viewer), problems, and the
// search box colour. Window-free, so that the order is tested without one.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ResultLines.h"
#include "engine/SearchRun.h"
#include "engine/TempFiles.h"
#include "state/RunText.h"

namespace tallyrook {

enum class SearchBoxColor { Found, NotFound };

// What a tab displays of a run, as its window is told it: the calls that the
// run's view (TabView, on the run's thread) and the window's side of it (on
// the window's thread) have in common.
class TabDisplay {
  public:
    virtual ~TabDisplay() = default;

    virtual void ClearView() = 0;
    virtual void ShowRequestLabel(const std::string& text) = 0;  // Label1
    virtual void ShowSummaryLabel(const std::string& text) = 0;  // Label5
    // Hands a file to the text viewer; the file then belongs to the window,
    // which removes it when the program closes.
    virtual void OpenInTextViewer(const std::string& path) = 0;
    virtual void SetSearchBoxColor(SearchBoxColor color) = 0;
    // A problem that stopped the run before it could show anything.
    virtual void ShowInfo(const std::string& text) = 0;
    // A problem that did not stop the run (a file skipped) or that did.
    virtual void ReportError(const std::string& text) = 0;
    virtual void ChangeStatus(const std::string& status) = 0;
    // The run's column count (and, when the widest line renamed them, the
    // column names) for the panel, after the scan.
    virtual void ColumnsChanged(int32_t maxColumn, const ColumnNameArray& names) = 0;
    // Bytes read of the total, several times a second.
    virtual void Progress(uint64_t done, uint64_t total) = 0;
    // The code page the result's lines are in (RunOnTabInUtf8), before they
    // come.
    virtual void UseLinePage(CodePageId /*page*/) {}
    // Lines found since the last call, in scan order, while the scan goes on
    // (not for a sorted run, nor one handed to the text viewer), a few times
    // a second and up to a bound; the whole result still comes at the end.
    virtual void ShowLinesSoFar(std::shared_ptr<const ResultLines> /*lines*/) {}
};

// What a tab's window does for a run. Called from the thread the run runs on.
class TabView : public TabDisplay {
  public:
    // The result held in memory, visible texts in print order.
    virtual void LoadViewFromResult(std::shared_ptr<const ResultLines> result) = 0;
    // The result held in a temporary file, each visible text ended by CR LF.
    // Read it through file.Fd during the call: the run removes it afterwards.
    virtual void LoadViewFromFile(const TempFile& file) = 0;
};

// Runs `input` for a tab and shows it on `view`: the lines are kept in
// memory or in a temporary file by input.Cache, and handed to the text
// viewer instead of the view when `useNotepad`; the summary names `names`.
// The window runs it through RunOnTabInUtf8; tests call it for runs on the
// logs' own bytes.
RunOutcome RunOnTab(const RunInput& input, bool useNotepad, TabView& view,
                    const SummaryNames& names = {});

// The same for the window, which shows lines as Unicode: each file's code
// page is told by its content (sources/FilePage.h; `legacy` for logs that are
// not UTF-8) and input.SearchString, in UTF-8, is put into each file's page.
// When every file is in one single-byte page, the lines are kept as the logs
// hold them; else they are kept in UTF-8 (a line that is not UTF-8 in a file
// taken as UTF-8 is read in `legacy`). UseLinePage tells which.
RunOutcome RunOnTabInUtf8(RunInput input, CodePageId legacy, bool useNotepad, TabView& view,
                          const SummaryNames& names);

// Its first step: tells each listed file's page by its content into
// input.FilePages (`legacy` for logs that are not UTF-8) and returns the page
// the kept lines are kept in: the one page every file shares, else UTF-8.
CodePageId TellFilePages(RunInput& input, CodePageId legacy);

}  // namespace tallyrook
