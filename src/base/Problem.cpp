#include "base/Problem.h"

#include <cstring>

namespace tallyrook {
namespace {

// The largest number a temporary result file may carry.
constexpr int kLastTempNumber = 99999;

const char* Reason(int error) {
    switch (error) {
        case kErrorCorruptGzip:
            return "corrupt gzip data";
        case kErrorCorruptZstd:
            return "corrupt zstd data";
        case kErrorCorruptBzip2:
            return "corrupt bzip2 data";
        case kErrorCorruptXz:
            return "corrupt xz data";
        case kErrorCorruptLz4:
            return "corrupt lz4 data";
        case kErrorCorruptLzma:
            return "corrupt lzma data";
        case kErrorCutGzip:
            return "unexpected end of gzip data";
        case kErrorCutZstd:
            return "unexpected end of zstd data";
        case kErrorCutBzip2:
            return "unexpected end of bzip2 data";
        case kErrorCutXz:
            return "unexpected end of xz data";
        case kErrorCutLz4:
            return "unexpected end of lz4 data";
        case kErrorCutLzma:
            return "unexpected end of lzma data";
        case kErrorZstdDictionary:
            return "zstd data made with a dictionary, which cannot be read without it";
        case kErrorZstdWindow:
            return "zstd data whose window is larger than 2 GiB";
        case kErrorXzMemory:
            return "xz or lzma data whose dictionary needs more than 2 GiB";
    }
    return std::strerror(error);
}

std::string WithReason(const char* what, const Problem& p) {
    return std::string(what) + p.Path + ": " + Reason(p.Error);
}

}  // namespace

std::string Describe(const Problem& p) {
    switch (p.Kind) {
        case ProblemKind::Open:
            return WithReason("Cannot open ", p);
        case ProblemKind::Read:
            return WithReason("Cannot read ", p);
        case ProblemKind::NotRegular:
            return "Cannot read " + p.Path + ": not a regular file";
        case ProblemKind::Shrunk:
            return "Cannot read " + p.Path + " to its end: it became shorter during the search";
        case ProblemKind::List:
            return WithReason("Cannot list ", p);
        case ProblemKind::TempCreate:
            return WithReason("Cannot create the temporary file ", p);
        case ProblemKind::TempNamesTaken:
            return "Cannot create a temporary file in " + p.Path + ": every name up to Temp" +
                   std::to_string(kLastTempNumber) + ".txt is taken";
        case ProblemKind::TempNoFolder:
            return "Cannot create a temporary file: no folder of this user's own could be made "
                   "for it";
        case ProblemKind::TempWrite:
            return WithReason("Cannot write the temporary file ", p);
        case ProblemKind::SortChanged:
            return "The result changed while it was sorted; it is shown unsorted.";
    }
    return "Unknown problem with " + p.Path;
}

bool StopsTheRun(const Problem& p) {
    return p.Kind == ProblemKind::TempCreate || p.Kind == ProblemKind::TempNamesTaken ||
           p.Kind == ProblemKind::TempNoFolder;
}

std::string DescribeAsInfo(const Problem& p) {
    return std::string(kCreateErrorLine) + "\n" + Describe(p);
}

}  // namespace tallyrook
