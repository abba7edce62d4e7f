#pragma once
// A run's use of the files' indexes: before the scan, which stretches of each
// file to read and which spans to sign on the way; after it, the indexes the
// signed spans make.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RunOutcome.h"
#include "engine/ScanPipeline.h"
#include "engine/SpanBuild.h"

namespace tallyrook {

class IndexedFiles {
  public:
    // Sets the Ranges and Build of the files that have an index or get one.
    // A file's query is its settings' (or base's) Spans. signBytes: how many
    // bytes of files not indexed yet to sign in this run (0: a 64th of
    // the files' bytes).
    void Plan(std::vector<ScanFile>& files, const ScanSettings& base, const std::string& dir,
              uint64_t signBytes, unsigned threads, IndexFigures& figures);

    // After the scan: writes the index of every file whose spans were signed.
    void Finish(const std::string& dir, IndexFigures& figures);

  private:
    std::vector<std::unique_ptr<SpanBuild>> builds_;
};

}  // namespace tallyrook
