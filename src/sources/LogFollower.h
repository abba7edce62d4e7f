#pragma once
// Follows log files as they grow, like `tail -F`: appended whole lines are
// handed on as they arrive; a file truncated, or replaced under its name
// (rotated: renamed and made anew), is read again from its start; so is a
// file whose first bytes changed (cut and written again, even when it grew
// past what was read meanwhile); a new file in a followed folder is picked up
// from its start. Changes are waited for with inotify where it works, and
// looked for every second in any case.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrook {

struct FollowEvent {
    enum class Kind {
        Lines,      // whole lines appended: the bytes [Begin, End) of the file ended them
        Truncated,  // shorter than what was read, or other first bytes: read again from 0
        Replaced,   // another file now has the name: read from 0
        NewFile,    // a file new in a followed folder: read from 0
    };
    Kind What = Kind::Lines;
    size_t File = 0;  // index of the followed file (AddFile order, then new ones)
    uint64_t Begin = 0, End = 0;
    // Kind::Lines: the lines, each with its line end; a line begun in an
    // earlier read comes whole. Valid during the call only.
    std::string_view Lines;
};

class LogFollower {
  public:
    // folders: followed folders (with recursive: their whole trees), where a
    // new file is picked up.
    LogFollower(std::vector<std::string> folders, bool recursive);
    ~LogFollower();
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // Follows `path` from byte `from` on (where a search stopped). When that
    // is inside a line, the rest of that line is passed over: it belongs to
    // the line the search had.
    void AddFile(const std::string& path, uint64_t from);
    // A file that is never followed, whatever name it has (the output).
    void Ignore(dev_t dev, ino_t ino) { ignored_.emplace_back(dev, ino); }
    size_t FileCount() const { return files_.size(); }
    const std::string& Path(size_t file) const;

    // Returns when a change may have happened, after about a second, or
    // when `stop` was set (by a signal handler, or by another thread: a
    // lock-free atomic serves both; another thread's is seen within a tenth
    // of a second). With `outputFd`,
    // also when that descriptor reports a hang-up or an error (the reader of
    // a pipe has gone): then returns true.
    bool Wait(const std::atomic<bool>& stop, int outputFd = -1);

    // Looks at every followed file and folder and reports what changed, file
    // by file in order.
    void Check(const std::function<void(const FollowEvent&)>& report);

  private:
    struct File;
    void CheckFile(size_t index, const std::function<void(const FollowEvent&)>& report);
    void ReadOn(size_t index, const std::function<void(const FollowEvent&)>& report);
    void ScanFolders(const std::function<void(const FollowEvent&)>& report);
    void Watch(const std::string& folder);

    std::vector<std::string> folders_;
    bool recursive_;
    std::vector<File*> files_;
    std::vector<std::pair<dev_t, ino_t>> known_;  // every file met, by identity
    std::vector<std::pair<dev_t, ino_t>> ignored_;
    int inotify_ = -1;
    std::vector<std::string> watched_;
    std::string buffer_;
};

}  // namespace tallyrook
