/*
 * Runs the file scanner over bytes already in memory by presenting them as a ByteSource. The
 * constructor prepares the request and settings; each Scan picks those for the page and lets the
 * ChunkScanner fill the output.
 */
#include "engine/AppendedLines.h"

#include <cstring>

#include "engine/RequestLanguage.h"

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
        // Clips a read at the end: with 10 bytes held, 8 asked for at offset 6 give 4.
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

namespace {

ScanSettings SettingsOf(const RunInput& input, const TimeFilter& times) {
    ScanSettings settings;
    settings.Separator = input.Separator;
    settings.Columns = input.Columns;
    // Stays unset for an inactive filter, because KeepLine drops lines without a time once it is
    // set. The pointer refers to the caller's filter, which must outlive the settings.
    if (input.Times.Active()) settings.Times = &times;
    return settings;
}

}  // namespace

AppendedLines::AppendedLines(const RunInput& input)
    : times_(input.Times),
      pages_(!input.FilePages.empty()),
      scans_(RequestOf(input), SettingsOf(input, times_)) {}

AppendedLines::~AppendedLines() = default;

void AppendedLines::Scan(std::string_view lines, CodePageId page, ChunkOutput& out) {
    // Cleared before the early return, so no lines of an earlier call remain.
    out.Clear();
    // Without FilePages the request is searched as typed in every file.
    const ScanSettings* settings = scans_.For(pages_ ? page : CodePageId::Utf8);
    if (!settings || lines.empty()) return;
    MemorySource source(lines);
    scanner_.Scan(source, 0, UINT64_MAX, *settings, out, nullptr, nullptr);
}

}  // namespace tallyrook
