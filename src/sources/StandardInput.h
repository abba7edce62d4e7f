#pragma once
// Standard input as a log source. A list of log files names it "-", as the
// command line does; a folder listing never gives that path, whose paths
// hold their folder. Compressed input is decompressed, as in a file.
//
// Standard input is read once. A look at its start (the sample line that
// names the columns) keeps the bytes it read, and the scan reads them again
// before it reads on; a second scan of it finds it at its end.

#include <memory>
#include <string>

#include "sources/ByteSource.h"

namespace tallyrook {

inline constexpr const char* kStandardInputPath = "-";

bool IsStandardInput(const std::string& path);

// The whole of standard input, from its first byte (kept ones included) on.
// Null with errno on a read error while telling whether it is compressed.
std::unique_ptr<ByteSource> OpenStandardInput();

// Its first bytes (up to a megabyte as it comes, compressed or not), kept for
// the scan.
std::unique_ptr<ByteSource> LookAtStandardInput();

}  // namespace tallyrook
