/*
 * Turns a Problem into the English text shown to the user. The kind picks the sentence, and most
 * kinds add the path and a cause, which is either a reason found in the data or the system's text
 * for the errno. The same kinds also decide whether a problem ends the run.
 */
#include "base/Problem.h"

#include <cstring>

namespace tallyrook {
namespace {

// The largest number a temporary result file may carry.
constexpr int kLastTempNumber = 99999;

// The words for a reason found in the data.
const char* Words(DataReason reason) {
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // newly added reason. None leaves the switch and gives an empty string.
    switch (reason) {
        case DataReason::None:
            break;
        case DataReason::CorruptGzip:
            return "corrupt gzip data";
        case DataReason::CorruptZstd:
            return "corrupt zstd data";
        case DataReason::CorruptBzip2:
            return "corrupt bzip2 data";
        case DataReason::CorruptXz:
            return "corrupt xz data";
        case DataReason::CorruptLz4:
            return "corrupt lz4 data";
        case DataReason::CorruptLzma:
            return "corrupt lzma data";
        case DataReason::CutGzip:
            return "unexpected end of gzip data";
        case DataReason::CutZstd:
            return "unexpected end of zstd data";
        case DataReason::CutBzip2:
            return "unexpected end of bzip2 data";
        case DataReason::CutXz:
            return "unexpected end of xz data";
        case DataReason::CutLz4:
            return "unexpected end of lz4 data";
        case DataReason::CutLzma:
            return "unexpected end of lzma data";
        case DataReason::ZstdDictionary:
            return "zstd data made with a dictionary, which cannot be read without it";
        case DataReason::ZstdWindow:
            return "zstd data whose window is larger than 2 GiB";
        case DataReason::XzMemory:
            return "xz or lzma data whose dictionary needs more than 2 GiB";
    }
    return "";
}

// What the sentence gives as the cause: the reason found in the data, else
// the system's words for the errno.
const char* Cause(const Problem& p) {
    // A data reason wins over the errno. strerror may reuse its buffer on a later call, so the
    // pointer should be copied at once, as WithCause does.
    return p.Reason != DataReason::None ? Words(p.Reason) : std::strerror(p.Error);
}

// An Open problem for "a.log" with ENOENT reads "Cannot open a.log: No such file or directory" in
// the C locale.
std::string WithCause(const char* what, const Problem& p) {
    return std::string(what) + p.Path + ": " + Cause(p);
}

}  // namespace

// Kinds whose sentence already says what went wrong leave out the cause, so their Error and Reason
// do not show. For TempNamesTaken the path is put in as the folder, not as a file.
std::string Describe(const Problem& p) {
    switch (p.Kind) {
        case ProblemKind::Open:
            return WithCause("Cannot open ", p);
        case ProblemKind::Read:
            return WithCause("Cannot read ", p);
        case ProblemKind::NotRegular:
            return "Cannot read " + p.Path + ": not a regular file";
        case ProblemKind::Shrunk:
            return "Cannot read " + p.Path + " to its end: it became shorter during the search";
        case ProblemKind::List:
            return WithCause("Cannot list ", p);
        case ProblemKind::TempCreate:
            return WithCause("Cannot create the temporary file ", p);
        case ProblemKind::TempNamesTaken:
            return "Cannot create a temporary file in " + p.Path + ": every name up to Temp" +
                   std::to_string(kLastTempNumber) + ".txt is taken";
        case ProblemKind::TempNoFolder:
            return "Cannot create a temporary file: no folder of this user's own could be made "
                   "for it";
        case ProblemKind::TempWrite:
            return WithCause("Cannot write the temporary file ", p);
        case ProblemKind::SortChanged:
            return "The result changed while it was sorted; it is shown unsorted.";
        case ProblemKind::IndexWrite:
            return WithCause("Cannot write the index ", p);
    }
    // Reached only by a kind without a case above.
    return "Unknown problem with " + p.Path;
}

// Only failures to create a temporary file count. A failed write to one, TempWrite, does not.
bool StopsTheRun(const Problem& p) {
    return p.Kind == ProblemKind::TempCreate || p.Kind == ProblemKind::TempNamesTaken ||
           p.Kind == ProblemKind::TempNoFolder;
}

// Two lines, the fixed heading and then the sentence, with no line break at the end.
std::string DescribeAsInfo(const Problem& p) {
    return std::string(kCreateErrorLine) + "\n" + Describe(p);
}

}  // namespace tallyrook
