#include "sources/FilePage.h"

#include "sources/LogFile.h"
#include "sources/NamedStreams.h"

namespace tallyrook {

CodePageId CodePageOfFile(const std::string& path, CodePageId legacy) {
    OpenedLogFile opened;
    if (IsNamedStream(path)) {
        opened = LookAtLogFile(path);  // kept for the scan
    } else {
        const LogFileInfo info = InspectLogFile(path);
        if (info.State != LogFileInfo::Status::Found) return CodePageId::Utf8;
        opened = OpenLogFile(path, info.Size);
    }
    if (!opened.Source) return CodePageId::Utf8;
    std::string sample(kPageSampleSize, '\0');
    size_t have = 0;
    uint64_t pos = 0;
    while (have < sample.size()) {
        const ssize_t n = opened.Source->ReadNext(sample.data() + have, sample.size() - have, pos);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    sample.resize(have);
    return CodePageForSample(sample, legacy, have == kPageSampleSize);
}

}  // namespace tallyrook
