#pragma once
// What a search run needs from the window side. The window implements it,
// the command-line search implements it for a terminal, tests record it.
// A run calls these from the thread it runs on.

#include <cstdint>
#include <memory>
#include <string>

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
    // Column names and MaxColumn of the run's tab have changed.
    virtual void RefreshPanel() = 0;
    // Bytes read of the total, a few times a second.
    virtual void Progress(uint64_t done, uint64_t total) = 0;
};

}  // namespace tallyrook
