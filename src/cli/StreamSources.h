#pragma once
// SOURCE paths read as streams: standard input ("-", or a name of it such as
// /dev/stdin) and pipes (a FIFO, or /dev/fd/N of a pipe as <(command) gives).
// Each is read once, where it is first named, as grep does with standard
// input. A device or a socket named as a SOURCE stays no log file (/dev/zero
// would never end), unless it is standard input itself (a terminal, or a
// socket a remote session gives).

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tallyrook::cli {

class StreamSources {
  public:
    // inputClosed: standard input was closed when the program started; then
    // "-" still names it (and reading it fails), no other path does.
    explicit StreamSources(bool inputClosed);

    enum class Kind {
        NotAStream,     // a file, a folder, or a path that cannot be looked at
        StandardInput,  // met for the first time
        Pipe,           // met for the first time
        Again,          // named before: read where it was first named
    };
    // What `source` is. A stream met for the first time is read as one from
    // now on (sources/NamedStreams.h).
    Kind Add(const std::string& source);

    // The streams met, as first named.
    const std::vector<std::string>& Named() const { return named_; }

  private:
    bool inputClosed_;
    bool inputKnown_ = false;  // standard input has an identity
    std::pair<dev_t, ino_t> input_{};
    bool inputMet_ = false;
    std::set<std::pair<dev_t, ino_t>> pipesMet_;
    std::vector<std::string> named_;
};

}  // namespace tallyrook::cli
