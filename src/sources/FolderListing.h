#pragma once
// Lists the log files of a source: the files of one folder, or of a whole
// folder tree. Only regular files are listed (links to files are followed);
// FIFOs, sockets and devices never are, so a scan cannot hang on one. A
// folder that cannot be read, and an entry whose kind cannot be told (a link
// loop, a path too long to open), is a problem; a link to nothing is passed
// over like a file that does not exist.
// Entries come in name order, so that the same folder gives the same run.

#include <string>
#include <vector>

#include "base/Problem.h"

namespace tallyrook {

// The files of one folder (no recursion). Names that begin with "." stay in
// the list, and so does every name of a file that has more than one (a link
// beside its file, a hard link), as the folder shows them. `folder` ends in a
// path separator; paths are folder + name.
std::vector<std::string> FileSearch(const std::string& folder,
                                    std::vector<Problem>* problems = nullptr);

// Appends the files of `folder` (no trailing separator) and of every folder
// below it, depth first: a sub-folder's files come where the sub-folder was
// met. Names that begin with "." are skipped, files and folders alike. Links
// to folders and files are followed, but each folder is entered once and each
// file listed once, under the path it is first met by: a folder or file
// reached again through another link or hard link is passed over, so joined
// links cannot scan the same lines twice and link cycles end.
void SubDirSearch(const std::string& folder, std::vector<std::string>& list,
                  std::vector<Problem>* problems = nullptr);

struct SourceInfo {
    std::vector<std::string> Files;
    int32_t LastFileIndex = -1;
    std::string SourceTitle;
    std::string TabCaption;
};

// One log file: title is its name, caption the name's first four characters.
SourceInfo SingleFileSource(const std::string& path);
// A folder listed by FileSearch, or (recursive) by SubDirSearch. The title
// is the folder path, " (", the file count and "files)".
SourceInfo FolderSource(const std::string& folder, bool recursive,
                        std::vector<Problem>* problems = nullptr);

}  // namespace tallyrook
