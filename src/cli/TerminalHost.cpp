/*
 * Prints a search's messages to standard error and its result to standard output. Result bytes
 * come piece by piece through AppendResult, or at the end from memory or a file through the
 * LoadView methods, which do nothing once a piece was streamed. All of them go through Write,
 * which remembers a failed output.
 */
#include "cli/TerminalHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/ResultLines.h"
#include "engine/TempFiles.h"

namespace tallyrook::cli {

void PrintError(const std::string& text) {
    const std::string line = "tallyrook-search: " + text + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

void TerminalHost::ShowRequestLabel(const std::string& text) {
    if (countOnly_) return;
    const std::string line = text + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

void TerminalHost::ShowSummaryLabel(const std::string& text) {
    const std::string line = text + "\n";
    // With --count the summary is the output itself, and failing to write it
    // is failing to write the output.
    if (countOnly_)
        Write(line.data(), line.size());
    else
        WriteAll(STDERR_FILENO, line.data(), line.size());
}

void TerminalHost::ShowInfo(const std::string& text) {
    // An info counts as an error for HadErrors too.
    hadErrors_ = true;
    PrintError(text);
}

void TerminalHost::ReportError(const std::string& text) {
    hadErrors_ = true;
    PrintError(text);
}

bool TerminalHost::Write(const char* data, size_t size) {
    // Both flags are lasting, so one failure ends the output and its message is printed once.
    if (outputClosed_ || outputFailed_) return false;
    if (WriteAll(STDOUT_FILENO, data, size)) return true;
    // errno must still be the one WriteAll left. EPIPE is seen only when SIGPIPE does not end the
    // process first.
    if (errno == EPIPE) {
        outputClosed_ = true;  // the reader has gone: stop quietly
    } else {
        outputFailed_ = true;
        PrintError(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return false;
}

bool TerminalHost::AppendResult(const char* data, size_t size) {
    // Set before the countOnly_ test, so the LoadView methods stay silent even when the piece
    // itself is dropped.
    streamed_ = true;
    if (countOnly_) return true;
    return Write(data, size);
}

void TerminalHost::LoadViewFromResult(std::shared_ptr<const ResultLines> result) {
    if (streamed_ || countOnly_ || !result) return;
    for (const ResultLines::Segment& seg : result->Segments())
        if (!Write(seg.Bytes.get(), seg.Size)) return;
}

void TerminalHost::LoadViewFromFile(const std::string& path) {
    if (streamed_ || countOnly_) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ReportError("Cannot open " + path + ": " + std::strerror(errno));
        return;
    }
    // The file ends its lines with CR LF; the terminal gets LF.
    std::vector<char> in(size_t{1} << 20), out(size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(fd, in.data(), in.size());
        // A signal that interrupts the read is no failure: the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ReportError("Cannot read " + path + ": " + std::strerror(errno));
            break;
        }
        if (n == 0) break;
        size_t m = 0;
        for (ssize_t i = 0; i < n; ++i)
            if (in[i] != '\r') out[m++] = in[i];
        // Write has already told of its failure, so the loop just ends and the file is closed.
        if (!Write(out.data(), m)) break;
    }
    ::close(fd);
}

}  // namespace tallyrook::cli
