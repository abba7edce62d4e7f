/*
 * Wraps the base file functions for the settings code, turning their error numbers into messages
 * that can be shown to the user. The file work itself is done by ReplaceFileAtomically and
 * ReadRegularFile; here their results are only sorted into report kinds and worded.
 */
#include "config/FileIO.h"

#include <cerrno>
#include <cstring>

#include "base/FileIO.h"
#include "base/Problem.h"

namespace tallyrook {
namespace {

std::string SystemMessage(const std::string& firstLine, const std::string& path, int err) {
    return firstLine + "\n" + path + ": " + std::strerror(err);
}

// Error 13 gives "I/O error 13", then the path and the system's text for that number on a second
// line.
std::string OutputMessage(const std::string& path, int err) {
    return SystemMessage("I/O error " + std::to_string(err), path, err);
}

}  // namespace

SaveReport WriteFileAtomically(const std::string& path, std::string_view bytes) {
    bool failedToCreate = false;
    const int err = ReplaceFileAtomically(path, bytes, failedToCreate);
    if (err == 0) return {};
    // The flag is looked at only after an error, and it decides between the two failure kinds.
    if (failedToCreate) return {SaveFailure::Create, SystemMessage(kCreateErrorLine, path, err)};
    return {SaveFailure::Output, OutputMessage(path, err)};
}

FileRead ReadWholeFile(const std::string& path) {
    WholeFile whole = ReadRegularFile(path);
    FileRead result;
    switch (whole.State) {
        case FileStatus::Missing:
            result.State = FileStatus::Missing;
            break;
        case FileStatus::Found:
            result.State = FileStatus::Found;
            result.Bytes = std::move(whole.Bytes);
            break;
        case FileStatus::Failed:
            result.State = FileStatus::Failed;
            // A path that is not a regular file gets fixed words, since the system's text for an
            // error number would not name that reason.
            result.Message = whole.Trouble.Kind == ProblemKind::NotRegular
                                 ? "I/O error\n" + path + ": not a regular file"
                                 : OutputMessage(path, whole.Trouble.Error);
            break;
    }
    return result;
}

}  // namespace tallyrook
