#include "sources/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "base/FileIO.h"

namespace tallyrook {
namespace {

// A folder or file as the file system knows it, whatever name it is reached by.
using NodeId = std::pair<dev_t, ino_t>;

struct Entry {
    std::string Name;
    bool IsDir = false;
    bool IsFile = false;
    int Error = 0;  // why its kind could not be told, when it could not
    NodeId Id{};    // what the name leads to, once links are followed
};

// Entries of one folder in name order, with their kinds after following links.
bool ReadFolder(const std::string& folder, std::vector<Entry>& entries,
                std::vector<Problem>* problems) {
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (problems) problems->push_back({ProblemKind::List, folder, errno});
        return false;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        Entry e;
        e.Name = name;
        const std::string path = folder + "/" + e.Name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            e.IsDir = S_ISDIR(st.st_mode);
            e.IsFile = S_ISREG(st.st_mode);
            e.Id = {st.st_dev, st.st_ino};
        } else if (errno != ENOENT) {
            // A link to nothing (or an entry gone since) is no file; a link
            // loop or a path too long to open is a file that cannot be read.
            e.Error = errno;
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
    return true;
}

std::string LastPart(const std::string& path) {
    const std::string p = WithoutTrailingSlashes(path);
    if (p == "/") return {};
    const size_t cut = p.rfind('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string FirstFour(const std::string& name) {
    return name.substr(0, 4);
}

}  // namespace

std::vector<std::string> FileSearch(const std::string& folder, std::vector<Problem>* problems) {
    std::vector<std::string> files;
    std::vector<Entry> entries;
    const std::string base = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    if (!ReadFolder(WithoutTrailingSlashes(base), entries, problems)) return files;
    for (const Entry& e : entries) {
        if (e.IsFile)
            files.push_back(base + e.Name);
        else if (e.Error && problems)
            problems->push_back({ProblemKind::List, base + e.Name, e.Error});
    }
    return files;
}

void SubDirSearch(const std::string& folder, std::vector<std::string>& list,
                  std::vector<Problem>* problems) {
    // An explicit stack keeps very deep trees off the call stack.
    struct Level {
        std::string Path;
        std::vector<Entry> Entries;
        size_t Next = 0;
    };
    // Every folder tried and every file listed so far. Links that join
    // (two links to one folder, a "current" link beside the folder it names,
    // a hard-linked file) would otherwise scan the same files again, and
    // links that join level after level multiply the listing with each level.
    // A link back up the tree is the same case: its folder was tried already.
    std::set<NodeId> foldersSeen;
    std::set<NodeId> filesListed;
    std::vector<Level> stack;

    auto enter = [&](const std::string& path) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            if (problems) problems->push_back({ProblemKind::List, path, errno});
            return;
        }
        // A folder that cannot be read is tried (and reported) once too.
        if (!foldersSeen.insert({st.st_dev, st.st_ino}).second) return;
        Level level;
        level.Path = path;
        if (!ReadFolder(path, level.Entries, problems)) return;
        stack.push_back(std::move(level));
    };

    enter(WithoutTrailingSlashes(folder));
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.Next >= top.Entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = top.Entries[top.Next++];
        if (e.Name[0] == '.') continue;
        const std::string path = (top.Path == "/" ? "" : top.Path) + "/" + e.Name;
        if (e.IsDir) {
            enter(path);
        } else if (e.IsFile) {
            if (filesListed.insert(e.Id).second) list.push_back(path);
        } else if (e.Error && problems) {
            problems->push_back({ProblemKind::List, path, e.Error});
        }
    }
}

SourceInfo SingleFileSource(const std::string& path) {
    SourceInfo info;
    info.Files = {path};
    info.LastFileIndex = 0;
    info.SourceTitle = LastPart(path);
    info.TabCaption = FirstFour(info.SourceTitle);
    return info;
}

SourceInfo FolderSource(const std::string& folder, bool recursive, std::vector<Problem>* problems) {
    SourceInfo info;
    const std::string dir = WithoutTrailingSlashes(folder);
    if (recursive)
        SubDirSearch(dir, info.Files, problems);
    else
        info.Files = FileSearch(dir == "/" ? dir : dir + "/", problems);
    info.LastFileIndex = static_cast<int32_t>(info.Files.size()) - 1;
    info.SourceTitle = dir + " (" + std::to_string(info.Files.size()) + "files)";
    info.TabCaption = FirstFour(LastPart(dir));
    return info;
}

}  // namespace tallyrook
