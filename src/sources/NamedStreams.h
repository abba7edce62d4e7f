#pragma once
// Streams named as log sources: standard input ("-") and the pipes a front
// names by path (a FIFO, /dev/fd/N of a pipe, /dev/stdin). A list of log
// files names them like files; a folder listing never gives one, as it lists
// regular files only, and a path the front did not name as a stream is never
// read as one (a FIFO met in a folder must not hang a run).
//
// Each is read once. A look at its start (the sample line that names the
// columns, the code page) keeps the bytes it read, and the scan reads them
// again before it reads on; a second scan of it finds it at its end. What it
// holds is decompressed when its first bytes say it is compressed (gzip,
// zstd, bzip2, xz or lz4).
//
// A pipe is opened when it is first read, without waiting for a writer there;
// a read waits for its bytes (a FIFO without a writer yet: for a writer), and
// the end comes when its writers have closed it, as `cat` reads it.

#include <memory>
#include <string>

#include "base/Problem.h"
#include "sources/ByteSource.h"

namespace tallyrook {

inline constexpr const char* kStandardInputPath = "-";

bool IsStandardInput(const std::string& path);

// Reads `path` as a stream from now on: a pipe opened by that path, or
// (standardInput) the process's standard input under another name, such as
// /dev/stdin, which is then the same stream as "-".
void AddNamedStream(const std::string& path, bool standardInput);

// True for "-" and the paths added.
bool IsNamedStream(const std::string& path);

// The stream, from its first byte (kept ones included) on; for a look
// (`look`), its first bytes (up to a megabyte as they come), kept for the
// scan. Null with `trouble` set when it cannot be opened or a read fails
// while telling whether it is compressed.
std::unique_ptr<ByteSource> OpenNamedStream(const std::string& path, bool look, Problem& trouble);

// Standard input was closed when the program started: reading it fails with
// EBADF, so that naming it is an error and not an empty source.
void MarkStandardInputClosed();

// Makes every read of a named stream, waiting or to come, fail with
// ECANCELED once StopStreamReads is called. Call once before the reads.
void PrepareStreamStop();
// Safe in a signal handler.
void StopStreamReads();

}  // namespace tallyrook
