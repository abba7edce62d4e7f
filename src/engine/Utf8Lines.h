#pragma once
// Kept lines turned from the code pages of their files into UTF-8, at a
// front's edge (the terminal prints them, the window shows them): one table
// look-up per byte, into a buffer that is reused.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/ByteBuffer.h"
#include "base/CodePages.h"
#include "engine/Columns.h"
#include "engine/RunSink.h"

namespace tallyrook {

// Column names taken from UTF-8 text hold a field's first bytes, which may
// end inside a character: such a cut character is left out of its name.
void DropCutCharacters(ColumnNameArray& names);

class Utf8Lines {
  public:
    // filePages: the page of each file of the run (RunInput::FilePages).
    // notUtf8: the page of a line that is not UTF-8 in a file taken as UTF-8
    // (a file whose first bytes were ASCII may turn out to be in the legacy
    // page further on); UTF-8 leaves such lines as they are.
    explicit Utf8Lines(std::vector<CodePageId> filePages, CodePageId notUtf8 = CodePageId::Utf8);

    // The batch's lines in UTF-8. Lines of one file are turned by its page;
    // lines that may come from several files (sorted ones) of a run whose
    // files differ in page are taken as UTF-8 when they are, else as the
    // other page (a run's pages are UTF-8 and at most one other).
    // The batch returned is `batch` itself when it needs no change, else it
    // points into this object until the next call; its Starts are left null
    // unless `lineStarts` (a sink that only prints the text needs none).
    const LineBatch& Convert(const LineBatch& batch, bool lineStarts = true);

    // True when no line can need turning: every page UTF-8, and lines that
    // are not UTF-8 left as they are.
    bool PassesAll() const { return onePage_ && page_ == CodePageId::Utf8 && notUtf8_ == page_; }

    void SetFilePage(size_t file, CodePageId page) {
        if (file >= filePages_.size()) filePages_.resize(file + 1, CodePageId::Utf8);
        filePages_[file] = page;
    }

    // Appends bytes of `page` to out as UTF-8.
    void Append(CodePageId page, std::string_view bytes, ByteBuffer& out) const;

    // The UTF-8 form of one byte from 80 to FF.
    struct Utf8Of {
        std::array<char, 3> Bytes;
        uint8_t Size;
    };
    using Table = std::array<Utf8Of, 128>;

  private:
    const Table* TableOf(CodePageId page) const;

    std::vector<CodePageId> filePages_;
    CodePageId notUtf8_;
    bool onePage_ = true;
    CodePageId page_ = CodePageId::Utf8;  // the one page, or the page other than UTF-8
    std::array<Table, std::size(kAllCodePages)> tables_{};
    ByteBuffer text_;
    std::vector<uint32_t> starts_;
    LineBatch converted_;
};

}  // namespace tallyrook
