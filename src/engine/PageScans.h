#pragma once
// One request's matcher and scan settings in each code page met: a log in a
// single-byte page is searched for the request's terms put into its bytes.

#include <memory>
#include <string>
#include <string_view>

#include "base/CodePages.h"
#include "engine/ChunkScanner.h"
#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"
#include "engine/SpanQuery.h"

namespace tallyrook {

class PageScans {
  public:
    // `request` is parsed from a UTF-8 search string; `base` holds every scan
    // setting but the matcher and the index query (made in each page when
    // base has one; its byte order mark skip is kept for UTF-8
    // only: decoded text has no use for one); `sample` tells the matchers
    // which bytes are rare.
    PageScans(SearchRequest request, const ScanSettings& base, std::string_view sample = {});
    ~PageScans();

    // The settings for a file in `page`; null when no line in that page can
    // be kept (a term it must hold has no bytes there), so the file need not
    // be read. Made at the first call for a page, then kept.
    const ScanSettings* For(CodePageId page);

  private:
    struct Scan {
        std::unique_ptr<LineMatcher> Matcher;  // null: nothing can match
        SpanQuery Spans;
        ScanSettings Settings;
    };
    SearchRequest request_;
    ScanSettings base_;
    std::string sample_;
    std::unique_ptr<Scan> scans_[std::size(kAllCodePages)];
};

}  // namespace tallyrook
