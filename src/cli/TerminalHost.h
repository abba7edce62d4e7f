/*
 * Declares a search host without a window: the callbacks that would change a view do nothing, and
 * the rest print. What happened to the output is kept in flags, which the caller reads through the
 * accessors.
 */
#pragma once
// The search host of the command line: the result goes to standard output,
// the request description, summary and problems to standard error.

#include <string>

#include "engine/SearchHost.h"

namespace tallyrook::cli {

class TerminalHost : public SearchHost {
  public:
    // stream is only passed on by StreamsResult; the printing methods look at countOnly_ and
    // streamed_ instead.
    TerminalHost(bool countOnly, bool stream) : countOnly_(countOnly), stream_(stream) {}

    void ClearView() override {}
    void ShowRequestLabel(const std::string& text) override;
    void ShowSummaryLabel(const std::string& text) override;
    void LoadViewFromResult(std::shared_ptr<const ResultLines> result) override;
    void LoadViewFromFile(const std::string& path) override;
    void OpenInTextViewer(const std::string&) override {}
    void SetSearchBoxColor(SearchBoxColor) override {}
    void ShowInfo(const std::string& text) override;
    void ReportError(const std::string& text) override;
    void ChangeStatus(const std::string&) override {}
    void ColumnsChanged(int32_t, const std::array<ColumnName, kColumnCount>&) override {}
    void Progress(uint64_t, uint64_t) override {}
    bool StreamsResult() const override { return stream_; }
    bool AppendResult(const char* data, size_t size) override;

    bool OutputClosed() const { return outputClosed_; }
    bool OutputFailed() const { return outputFailed_; }
    bool HadErrors() const { return hadErrors_; }

  private:
    bool Write(const char* data, size_t size);

    bool countOnly_;
    bool stream_;
    // True from the first AppendResult on; keeps the LoadView methods from printing the result a
    // second time.
    bool streamed_ = false;
    // Once this or outputFailed_ is set, Write tries nothing more.
    bool outputClosed_ = false;
    bool outputFailed_ = false;
    bool hadErrors_ = false;
};

void PrintError(const std::string& text);

}  // namespace tallyrook::cli
