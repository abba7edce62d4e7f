/*
 * Prepares a search request for each code page on first use and keeps the result, handing out
 * pointers that stay good as long as the object does.
 */
#include "engine/PageScans.h"

#include <utility>

#include "engine/RequestPages.h"

namespace tallyrook {

PageScans::PageScans(SearchRequest request, const ScanSettings& base, std::string_view sample)
    : request_(std::move(request)), base_(base), sample_(sample) {}

PageScans::~PageScans() = default;

const ScanSettings* PageScans::For(CodePageId page) {
    std::unique_ptr<Scan>& scan = scans_[static_cast<size_t>(page)];
    if (!scan) {
        // The Scan is stored before the request is encoded, so a page that cannot take it keeps an
        // empty one and is not tried again.
        scan = std::make_unique<Scan>();
        SearchRequest encoded;
        if (EncodeRequest(request_, page, encoded)) {
            scan->Matcher = std::make_unique<LineMatcher>(encoded, sample_);
            scan->Settings = base_;
            scan->Settings.Matcher = scan->Matcher.get();
            if (base_.Spans) {
                scan->Spans = SpanQuery(encoded, base_.Spans->SpanShift(), base_.Spans->Times());
                scan->Settings.Spans = &scan->Spans;
            }
            scan->Settings.SkipByteOrderMark = base_.SkipByteOrderMark && page == CodePageId::Utf8;
        }
    }
    return scan->Matcher ? &scan->Settings : nullptr;
}

}  // namespace tallyrook
