#pragma once
// The settings file's reports of reading a whole file and replacing a file
// atomically: the messages the settings commands show.

#include <string>
#include <string_view>

#include "base/Problem.h"

namespace tallyrook {

enum class SaveFailure {
    None,
    Create,  // the file could not be created: nothing was written
    Output,  // writing, flushing or renaming failed: the old file is untouched
};

struct SaveReport {
    SaveFailure Failure = SaveFailure::None;
    // For Create: "Error 4294967295", then a line with the path and the system's
    // reason. For Output: "I/O error " and the error number, then the same line.
    std::string Message;

    bool Ok() const { return Failure == SaveFailure::None; }
};

// Writes the bytes to a new file beside `path` (created exclusively), flushes it
// to the disk and renames it over `path`, which keeps the permission bits of the
// file it replaces. On any failure the file at `path` stays as it was and the new
// file is removed, so a reader only ever sees the old or the complete new content.
SaveReport WriteFileAtomically(const std::string& path, std::string_view bytes);

struct FileRead {
    FileStatus State = FileStatus::Missing;
    std::string Bytes;    // the whole file, when found
    std::string Message;  // when failed: "I/O error " and the number, then path and reason
};

// Missing covers a path where no file exists (also when a folder on the way is missing).
// Only a regular file is read: a folder, a FIFO, a socket or a device fails
// ("not a regular file" where no error number fits), so a read never waits
// for a writer or runs on without end.
FileRead ReadWholeFile(const std::string& path);

}  // namespace tallyrook
