#pragma once
// Opening the log files of a source. Only regular files are read: a FIFO, a
// socket or a device could wait for a writer or never end. A file that shows
// a size of 0 (the files of /proc and /sys do, whatever they hold) is read as
// a stream to its end, so what it holds is searched. A file whose first bytes
// are those of gzip, zstd, bzip2, xz or lz4 data is decompressed as it is
// read: a stream too.
// The path "-" is standard input, and a pipe the front named as a stream is
// read as one (sources/NamedStreams.h).

#include <cstdint>
#include <memory>
#include <string>

#include "base/Problem.h"
#include "sources/ByteSource.h"

namespace tallyrook {

struct LogFileInfo {
    FileStatus State = FileStatus::Missing;
    uint64_t Size = 0;
    Problem Trouble;  // when failed
};

// What a listed path is now: a regular file and its size, gone (removed
// since it was listed: passed over without a word), or a problem.
LogFileInfo InspectLogFile(const std::string& path);

struct OpenedLogFile {
    FileStatus State = FileStatus::Missing;
    std::unique_ptr<ByteSource> Source;  // when found
    Problem Trouble;                     // when failed
};

// Opens a log file listed with `listedSize` bytes for reading: a positioned
// source, or a stream for a named stream, a file listed with no size and a
// compressed file (decompressed).
OpenedLogFile OpenLogFile(const std::string& path, uint64_t listedSize);

// Opens a log file for a look at its start (the sample line, the code page):
// a named stream keeps the bytes the look reads for the scan.
OpenedLogFile LookAtLogFile(const std::string& path);

// True when the file's first bytes say it is compressed: it is read whole,
// as one stream. False too when it cannot be read (opening it tells why).
bool IsCompressedLogFile(const std::string& path);
// The same for a regular file open as fd.
bool HoldsCompressedData(int fd);

}  // namespace tallyrook
