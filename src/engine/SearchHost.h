#pragma once
// What a search run needs from the window side. The window implements it,
// the command-line search implements it for a terminal, tests record it.
// A run calls these from the thread it runs on.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "state/ProgramSettings.h"

namespace tallyrook {

class ResultLines;

enum class SearchBoxColor { Found, NotFound };

class SearchHost {
  public:
    virtual ~SearchHost() = default;

    virtual void ClearView() = 0;
    virtual void ShowRequestLabel(const std::string& text) = 0;  // Label1
    virtual void ShowSummaryLabel(const std::string& text) = 0;  // Label5
    // The result held in memory, visible texts in print order.
    virtual void LoadViewFromResult(std::shared_ptr<const ResultLines> result) = 0;
    // The result held in a file, each visible text ended by CR LF.
    virtual void LoadViewFromFile(const std::string& path) = 0;
    // Hands a file to the text viewer; the file then belongs to the window,
    // which removes it when the program closes.
    virtual void OpenInTextViewer(const std::string& path) = 0;
    virtual void SetSearchBoxColor(SearchBoxColor color) = 0;
    virtual void ShowInfo(const std::string& text) = 0;
    // A problem that did not stop the run (a file skipped) or that did (temporary file).
    virtual void ReportError(const std::string& text) = 0;
    virtual void ChangeStatus(const std::string& status) = 0;
    // The run's column count (and, when the widest line renamed them, the
    // column names) for the panel, after the scan.
    virtual void ColumnsChanged(int32_t maxColumn,
                                const std::array<ColumnName, kColumnCount>& names) = 0;
    // Bytes read of the total, a few times a second.
    virtual void Progress(uint64_t done, uint64_t total) = 0;

    // A host that prints as lines are found (a terminal) says so here; an
    // unsorted run then hands it the printed text piece by piece, in scan
    // order, each line ended by LF. Returning false stops the run (the output
    // was closed). The run still prints at its end as usual.
    virtual bool StreamsResult() const { return false; }
    virtual bool AppendResult(const char* /*data*/, size_t /*size*/) { return true; }
};

}  // namespace tallyrook
