/*
 * Batches of lines are collected through one interface with two stores behind it. The memory store
 * keeps each batch and joins them on request; the file store writes their text to an unlinked
 * temporary file and reads it back through a mapping. Either way lines() hands out a snapshot that
 * shares the stored text but fixes its own line count, so later batches do not show in it.
 * Appending and reading are not locked against each other.
 */
#include "ui/view/FollowedLines.h"

#include <QCoreApplication>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/FileIO.h"
#include "base/Problem.h"
#include "engine/ResultLines.h"
#include "engine/TempFiles.h"
#include "ui/common/LocalText.h"

namespace tallyrook::ui {
namespace {

class InMemory final : public FollowedLines {
  public:
    QString append(std::shared_ptr<const ResultLines> lines) override {
        // Counted before the pointer is moved into the source on the next line.
        count_ += lines->LineCount();
        parts_.push_back(std::make_shared<ResultLinesSource>(std::move(lines)));
        return {};
    }
    size_t lineCount() const override { return count_; }
    std::shared_ptr<const LineSource> lines() const override {
        // The list of pointers is copied into the joined source, so a batch added later reaches
        // only sources made after it.
        return std::make_shared<JoinedLinesSource>(parts_);
    }

  private:
    std::vector<std::shared_ptr<const LineSource>> parts_;
    size_t count_ = 0;
};

// One line start is kept for this many lines; the others are found by
// looking for line ends from there.
constexpr size_t kLinesPerMark = 64;
// The file is mapped once over a range it grows into: lines read from the
// mapping stay where they are while more are written.
constexpr size_t kReservedBytes = size_t{256} << 30;

// Shared by the store and every source made from it: the mapping and the descriptor last until the
// last of them is gone, even if the tab drops the store first.
struct LinesFile {
    int fd = -1;
    std::string path;  // for messages: the file is no longer in its folder
    const char* map = nullptr;
    uint64_t size = 0;
    size_t count = 0;
    size_t longest = 0;
    std::vector<uint64_t> marks;  // start of lines 0, 64, 128, ...

    ~LinesFile() {
        if (map) ::munmap(const_cast<char*>(map), kReservedBytes);
        if (fd >= 0) ::close(fd);
    }
};

// The lines of the file up to a count, as a source.
class FileLines final : public LineSource {
  public:
    // The count, size and longest line are copied here because the shared file goes on growing;
    // the marks are read from it later, and those of existing blocks never change.
    FileLines(std::shared_ptr<const LinesFile> file)
        : file_(std::move(file)),
          count_(file_->count),
          size_(file_->size),
          longest_(file_->longest) {}

    size_t lineCount() const override { return count_; }
    size_t longestLine() const override { return longest_; }
    std::string_view line(size_t index) const override {
        if (index >= count_) return {};
        const size_t block = index / kLinesPerMark;
        if (block != block_) Index(block);
        const size_t k = index % kLinesPerMark;
        const uint64_t begin = starts_[k];
        // The next start lies one past this line's '\n', hence the 1 taken off. The view points
        // into the mapping, so indexing another block does not disturb it.
        return std::string_view(file_->map + begin, starts_[k + 1] - begin - 1);
    }
    void releasePages() const override {
        if (size_) ::madvise(const_cast<char*>(file_->map), size_, MADV_DONTNEED);
    }

  private:
    // The starts of the block's lines, and the end of its last line.
    void Index(size_t block) const {
        starts_.clear();
        uint64_t at = file_->marks[block];
        // The last block may be short: with 130 lines, block 2 holds 2, and starts_ gets 3
        // entries, the third closing the second line.
        const size_t lines = std::min(kLinesPerMark, count_ - block * kLinesPerMark);
        for (size_t i = 0; i < lines; ++i) {
            starts_.push_back(at);
            // The search stops at the snapshot's size, since touching mapped pages beyond the end
            // of the file would raise a bus error.
            const void* nl = std::memchr(file_->map + at, '\n', size_ - at);
            at = nl ? static_cast<const char*>(nl) - file_->map + 1 : size_;
        }
        starts_.push_back(at);
        block_ = block;
    }

    std::shared_ptr<const LinesFile> file_;
    size_t count_;
    uint64_t size_;
    size_t longest_;
    // The block last read: the view reads lines near each other.
    mutable size_t block_ = SIZE_MAX;
    mutable std::vector<uint64_t> starts_;
};

class InFile final : public FollowedLines {
  public:
    explicit InFile(std::shared_ptr<LinesFile> file) : file_(std::move(file)) {}

    QString append(std::shared_ptr<const ResultLines> lines) override {
        LinesFile& f = *file_;
        QString error;
        lines->ForEachRun([&](const char* text, size_t size, const uint32_t* starts, size_t count) {
            // Text past the reserved range could be written but not read through the mapping, so
            // the limit is checked before writing.
            if (f.size + size > kReservedBytes) {
                error = QCoreApplication::translate(
                            "FollowedLines",
                            "The lines followed have filled the %1 GiB a tab may "
                            "keep; following stopped.")
                            .arg(kReservedBytes >> 30);
                return false;
            }
            if (!WriteAll(f.fd, text, size)) {
                error = Local(Describe({ProblemKind::TempWrite, f.path, errno}));
                return false;
            }
            // The text is in the file before its lines are counted, so no mark or count refers to
            // bytes that failed to be written.
            for (size_t i = 0; i < count; ++i) {
                // The starts are relative to this run, and f.size is still the file's length
                // before it: a run added at 1000 whose line starts at 20 is marked at 1020.
                if (f.count % kLinesPerMark == 0) f.marks.push_back(f.size + starts[i]);
                const size_t end = i + 1 < count ? starts[i + 1] : size;
                // The '\n' is not counted: starts 0 and 4 in a run of 9 bytes give lengths 3 and
                // 4.
                f.longest = std::max(f.longest, end - starts[i] - 1);
                ++f.count;
            }
            f.size += size;
            return true;
        });
        return error;
    }
    std::shared_ptr<const LineSource> lines() const override {
        return std::make_shared<FileLines>(file_);
    }
    size_t lineCount() const override { return file_->count; }

  private:
    std::shared_ptr<LinesFile> file_;
};

}  // namespace

std::unique_ptr<FollowedLines> FollowedInMemory() {
    return std::make_unique<InMemory>();
}

std::unique_ptr<FollowedLines> FollowedInFile(const std::string& folder, QString& error) {
    TempFile temp;
    Problem problem;
    if (!CreateTempResultFile(folder, temp, problem)) {
        error = Local(Describe(problem));
        return nullptr;
    }
    auto file = std::make_shared<LinesFile>();
    // From here the LinesFile owns the descriptor and closes it on every way out, including a
    // failed mapping, where map is still null and nothing is unmapped.
    file->fd = temp.Fd;
    file->path = temp.Path;
    RemoveTempFile(temp);  // only the descriptor is needed
    void* map = ::mmap(nullptr, kReservedBytes, PROT_READ, MAP_SHARED | MAP_NORESERVE, file->fd, 0);
    if (map == MAP_FAILED) {
        error = Local(Describe({ProblemKind::TempCreate, file->path, errno}));
        return nullptr;
    }
    file->map = static_cast<const char*>(map);
    return std::make_unique<InFile>(std::move(file));
}

}  // namespace tallyrook::ui
