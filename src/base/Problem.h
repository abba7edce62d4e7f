#pragma once
// A problem met while listing, reading or writing, as a value: what went
// wrong, with which path, and the system's error number or what a
// decompressor found. The sentence a user reads is made only where the
// problem is shown (the command line, the window).

#include <cstdint>
#include <string>

namespace tallyrook {

enum class ProblemKind {
    Open,            // a log file could not be opened
    Read,            // reading failed (Error may be EISDIR for a folder)
    NotRegular,      // a FIFO, socket or device where a log file was expected
    Shrunk,          // the file was cut short while it was read
    List,            // a folder could not be listed, or an entry's kind told
    TempCreate,      // the temporary result file could not be made
    TempNamesTaken,  // every temporary file name is in use (Path: the folder)
    TempNoFolder,    // no folder of this user's own could be found or made
    TempWrite,       // writing the temporary result file failed
    SortChanged,     // the result changed while it was sorted
    IndexWrite,      // a file's index could not be written (Path: the index)
};

// What a decompressor found that stops its data being read: no system error,
// so it travels beside the errno, never in it.
enum class DataReason : uint8_t {
    None,
    CorruptGzip,
    CorruptZstd,
    CorruptBzip2,
    CorruptXz,
    CorruptLz4,
    CorruptLzma,
    // The data ends inside a member, stream or frame: one reason per kind.
    CutGzip,
    CutZstd,
    CutBzip2,
    CutXz,
    CutLz4,
    CutLzma,
    ZstdDictionary,  // a zstd frame made with a dictionary
    ZstdWindow,      // a zstd frame's window is above 2 GiB
    XzMemory,        // an xz or lzma dictionary above 2 GiB
};

// Why a read failed: the system's error (errno) or what the data holds.
struct ReadFailure {
    int Error = 0;
    DataReason Reason = DataReason::None;
    explicit operator bool() const { return Error != 0 || Reason != DataReason::None; }
};

// What looking for, opening or reading a file came to: found, no file there
// (missing: removed, or never made), or failed, a Problem telling why.
enum class FileStatus : uint8_t { Found, Missing, Failed };

struct Problem {
    ProblemKind Kind = ProblemKind::Read;
    std::string Path;
    int Error = 0;                         // errno, 0 when the kind or the reason says it all
    DataReason Reason = DataReason::None;  // what a decompressor found
};

// A read of `path` that failed so.
inline Problem ReadProblem(const std::string& path, const ReadFailure& failure) {
    return {ProblemKind::Read, path, failure.Error, failure.Reason};
}

// The sentence for a problem, e.g. "Cannot read logs/a.log: Permission denied".
std::string Describe(const Problem& problem);

// The first line of a failed creation's message: the invalid-handle value as
// an unsigned number.
inline constexpr const char* kCreateErrorLine = "Error 4294967295";

// Problems that stop a run before it could show anything: the window shows
// them in an information box headed by the platform's error line.
bool StopsTheRun(const Problem& problem);
// That box's text: "Error 4294967295", a line break, then the sentence.
std::string DescribeAsInfo(const Problem& problem);

}  // namespace tallyrook
