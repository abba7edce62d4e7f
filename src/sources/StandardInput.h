#pragma once
// Standard input as a log source: the named stream "-" (sources/NamedStreams.h),
// read once, its first bytes kept by a look for the scan.

#include <memory>

#include "sources/NamedStreams.h"

namespace tallyrook {

// The whole of standard input, from its first byte (kept ones included) on.
// Null with `trouble` set on a read error while telling whether it is
// compressed.
inline std::unique_ptr<ByteSource> OpenStandardInput(Problem& trouble) {
    return OpenNamedStream(kStandardInputPath, false, trouble);
}

// Its first bytes (up to a megabyte as it comes, compressed or not), kept for
// the scan.
inline std::unique_ptr<ByteSource> LookAtStandardInput(Problem& trouble) {
    return OpenNamedStream(kStandardInputPath, true, trouble);
}

}  // namespace tallyrook
