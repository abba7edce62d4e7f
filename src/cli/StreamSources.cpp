/*
 * Tells streams from files by device and inode, so that two names of one pipe are met once. The
 * constructor records the identity of standard input, and Add compares each path with it. What Add
 * has met it remembers, so the order of the calls decides which name is read.
 */
#include "cli/StreamSources.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sources/NamedStreams.h"

namespace tallyrook::cli {

StreamSources::StreamSources(bool inputClosed) : inputClosed_(inputClosed) {
    struct stat st;
    if (!inputClosed_ && ::fstat(STDIN_FILENO, &st) == 0 && !S_ISREG(st.st_mode)) {
        inputKnown_ = true;
        input_ = {st.st_dev, st.st_ino};
    }
}

StreamSources::Kind StreamSources::Add(const std::string& source) {
    bool standardInput = IsStandardInput(source);
    struct stat st;
    if (!standardInput) {
        if (::stat(source.c_str(), &st) != 0) return Kind::NotAStream;
        // A regular file behind /dev/stdin (input from `< file`) is read as
        // the file it is, from its start.
        standardInput =
            inputKnown_ && !S_ISREG(st.st_mode) && std::make_pair(st.st_dev, st.st_ino) == input_;
        if (!standardInput && !S_ISFIFO(st.st_mode)) return Kind::NotAStream;
    }
    if (standardInput) {
        // The first name wins: with a pipe as standard input, "-" followed by /dev/stdin gives
        // Again.
        if (inputMet_) return Kind::Again;
        inputMet_ = true;
        if (!IsStandardInput(source)) AddNamedStream(source, true);
        named_.push_back(source);
        return Kind::StandardInput;
    }
    if (!pipesMet_.insert({st.st_dev, st.st_ino}).second) return Kind::Again;
    AddNamedStream(source, false);
    named_.push_back(source);
    return Kind::Pipe;
}

}  // namespace tallyrook::cli
