// A log file's code page told by its content: the first bytes that are not
// ASCII decide, wherever they are within the look.

#include <gtest/gtest.h>

#include "Compress.h"
#include "TestSupport.h"
#include "base/CodePages.h"
#include "sources/FilePage.h"

namespace tallyrook {
namespace {

using test::TempFolder;

// Pins down code page detection from a byte scan up to whole files on disk. The scan for the first
// high byte is checked by position. File detection is then run over built contents, plain and
// gzipped, where ASCII runs of exact length place the deciding bytes before, on or past a limit.
// The page passed in is the answer for bytes that do not read as UTF-8.
TEST(FirstNonAsciiTest, FindsTheFirstHighByteAnywhere) {
    for (size_t size : {0, 1, 63, 64, 65, 200}) {
        const std::string ascii(size, 'a');
        EXPECT_EQ(FirstNonAscii(ascii), size) << size;
        for (size_t at = 0; at < size; at += 7) {
            std::string bytes = ascii;
            bytes[at] = '\x80';
            // A second high byte at the very end catches a scan that reports a later one.
            if (at + 1 < size) bytes[size - 1] = '\xFF';
            EXPECT_EQ(FirstNonAscii(bytes), at) << size << " " << at;
        }
    }
}

TEST(FilePageTest, TheFirstBytesThatAreNotAsciiDecide) {
    const std::string cp = "\xCF\xF0\xE8\xE2\xE5\xF2\n";                            // Привет
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n";  // Привет
    const std::string line = "2026\tlogin\tplayer\n";
    // Cuts to the exact byte count, even mid-line, so whatever is appended starts at a known
    // offset.
    auto ascii = [&](size_t bytes) {
        std::string text;
        while (text.size() < bytes)
            text += line;
        return text.substr(0, bytes);
    };
    const size_t kMiB = size_t{1} << 20;
    // With kMiB - 1 bytes of ASCII, the first letter D0 9F is split by the 1 MiB mark.
    const struct {
        const char* name;
        std::string bytes;
        bool gzip;
        CodePageId page;
    } cases[] = {
        {"empty", "", false, CodePageId::Utf8},
        {"only ascii", ascii(200 << 10), false, CodePageId::Utf8},
        {"1251 at once", cp + ascii(1000), false, CodePageId::Windows1251},
        {"1251 after 100 KiB", ascii(100 << 10) + cp, false, CodePageId::Windows1251},
        {"utf-8 after 100 KiB", ascii(100 << 10) + utf8, false, CodePageId::Utf8},
        {"1251 across a read", ascii(kMiB - 3) + cp + ascii(1000), false, CodePageId::Windows1251},
        {"utf-8 across a read", ascii(kMiB - 1) + utf8, false, CodePageId::Utf8},
        {"1251 later in utf-8 text", utf8 + cp, false, CodePageId::Windows1251},
        {"1251 past the sample of utf-8 text", utf8 + ascii(70 << 10) + cp, false,
         CodePageId::Utf8},
        {"byte order mark", "\xEF\xBB\xBF" + line, false, CodePageId::Utf8},
        {"1251 beyond the file look", ascii(kFilePageLook) + cp, false, CodePageId::Utf8},
        {"1251 in gzip after 100 KiB", ascii(100 << 10) + cp, true, CodePageId::Windows1251},
        {"1251 in gzip beyond the stream look", ascii(kStreamPageLook) + cp, true,
         CodePageId::Utf8},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gzipped cases keep the plain name a.log, so only the content can reveal the compression.
        const std::string path = dir.Write("a.log", c.gzip ? test::Gzip(c.bytes, 1) : c.bytes);
        EXPECT_EQ(CodePageOfFile(path, CodePageId::Windows1251), c.page);
    }
    EXPECT_EQ(CodePageOfFile(dir.Path() + "/none.log", CodePageId::Koi8R), CodePageId::Utf8);
    const std::string koi = dir.Write("k.log", ascii(100 << 10) + "\xF0\xD2\xC9\n");
    // Answers keep the order of the paths; an empty path gives UTF-8 and a repeated one gets its
    // own entry.
    EXPECT_EQ(CodePagesOfFiles({koi, "", koi}, CodePageId::Koi8R),
              (std::vector<CodePageId>{CodePageId::Koi8R, CodePageId::Utf8, CodePageId::Koi8R}));
}

}  // namespace
}  // namespace tallyrook
