#pragma once
// A problem met while listing, reading or writing, as a value: what went
// wrong, with which path, and the system's error number. The sentence a user
// reads is made only where the problem is shown (the command line, the window).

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
};

// Reasons for a failed read that are no system error, carried where an errno
// goes (far above the system's numbers): what a decompressor found.
inline constexpr int kErrorCorruptGzip = 0x10000001;
inline constexpr int kErrorCorruptZstd = 0x10000002;
inline constexpr int kErrorZstdDictionary = 0x10000004;  // a zstd frame made with a dictionary
inline constexpr int kErrorZstdWindow = 0x10000005;      // a zstd frame's window is above 2 GiB
inline constexpr int kErrorCorruptBzip2 = 0x10000006;
inline constexpr int kErrorCorruptXz = 0x10000007;
inline constexpr int kErrorCorruptLz4 = 0x10000008;
inline constexpr int kErrorCorruptLzma = 0x10000009;
inline constexpr int kErrorXzMemory = 0x1000000A;  // an xz or lzma dictionary above 2 GiB
// The data ends inside a member, stream or frame: one reason per kind.
inline constexpr int kErrorCutGzip = 0x10000011;
inline constexpr int kErrorCutZstd = 0x10000012;
inline constexpr int kErrorCutBzip2 = 0x10000016;
inline constexpr int kErrorCutXz = 0x10000017;
inline constexpr int kErrorCutLz4 = 0x10000018;
inline constexpr int kErrorCutLzma = 0x10000019;

// What looking for, opening or reading a file came to: found, no file there
// (missing: removed, or never made), or failed, a Problem telling why.
enum class FileStatus : uint8_t { Found, Missing, Failed };

struct Problem {
    ProblemKind Kind = ProblemKind::Read;
    std::string Path;
    int Error = 0;  // errno or a kError... above, 0 when the kind says it all
};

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
