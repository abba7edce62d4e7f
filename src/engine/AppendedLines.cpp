#include "engine/AppendedLines.h"

#include <cstring>

#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"
#include "engine/RequestPages.h"

namespace tallyrook {
namespace {

// Bytes in memory, read as a file of that size.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    bool Positioned() const override { return true; }
    uint64_t ListedSize() const override { return bytes_.size(); }
    ssize_t ReadAt(char* buf, size_t n, uint64_t offset) override {
        if (offset >= bytes_.size()) return 0;
        n = std::min<size_t>(n, bytes_.size() - offset);
        std::memcpy(buf, bytes_.data() + offset, n);
        return static_cast<ssize_t>(n);
    }
    ssize_t Read(char*, size_t) override { return -1; }
    uint64_t SizeNow() const override { return bytes_.size(); }

  private:
    std::string_view bytes_;
};

}  // namespace

struct AppendedLines::PageScan {
    bool CanMatch = false;
    std::unique_ptr<LineMatcher> Matcher;
    ScanSettings Settings;
};

AppendedLines::AppendedLines(const RunInput& input)
    : input_(input), pages_(!input.FilePages.empty()) {}

AppendedLines::~AppendedLines() = default;

const AppendedLines::PageScan& AppendedLines::ScanFor(CodePageId page) {
    if (!pages_) page = CodePageId::Utf8;  // one request for every file
    std::unique_ptr<PageScan>& scan = scans_[static_cast<size_t>(page)];
    if (scan) return *scan;
    scan = std::make_unique<PageScan>();
    const SearchRequest request = ParseRequest(input_.SearchString, input_.CaseSensitive);
    SearchRequest encoded = request;
    scan->CanMatch = !pages_ || EncodeRequest(request, page, encoded);
    scan->Matcher = std::make_unique<LineMatcher>(encoded);
    scan->Settings.Matcher = scan->Matcher.get();
    scan->Settings.Separator = input_.Separator;
    scan->Settings.Columns = input_.Columns;
    if (input_.Times.Active()) scan->Settings.Times = &input_.Times;
    return *scan;
}

void AppendedLines::Scan(std::string_view lines, CodePageId page, ChunkOutput& out) {
    out.Clear();
    const PageScan& scan = ScanFor(page);
    if (!scan.CanMatch || lines.empty()) return;
    MemorySource source(lines);
    scanner_.Scan(source, 0, UINT64_MAX, scan.Settings, out, nullptr, nullptr);
}

}  // namespace tallyrook
