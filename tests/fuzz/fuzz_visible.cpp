// Visible text, separator count and sort key against the rule read one byte
// at a time; column names of the same line must not go wrong either.
//
// Input: separator byte, four column-flag bytes, a sort-column byte (255: no
// key wanted), then the line (its text ends at a zero byte, as a read line's does).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/ColumnNames.h"
#include "engine/VisibleText.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const char separator = static_cast<char>(data[0]);
    const ColumnMask columns = data[1] | data[2] << 8 | data[3] << 16 | ColumnMask{data[4]} << 24;
    const int sortColumn = data[5] == 255 ? -1 : data[5];
    std::string line(reinterpret_cast<const char*>(data + 6), size - 6);
    line.resize(std::strlen(line.c_str()));

    // The rule: a separator raises the column number and belongs to the column
    // it opens; every byte of a shown column (below 32) is printed; the key is
    // the sort column's bytes without its separator.
    std::string visible, key;
    int32_t column = 0;
    for (char c : line) {
        const bool opens = c == separator;
        if (opens) ++column;
        if (column < 32 && ((columns >> column) & 1u)) visible += c;
        if (column == sortColumn && !opens) key += c;
    }

    // Exactly as much room as the line: the visible text is never longer.
    std::unique_ptr<char[]> out(new char[line.size()]);
    const LineColumns got = MakeVisibleText(line, separator, columns, sortColumn, out.get());
    const std::string where = "line " + Show(line) + " separator " +
                              Show(std::string(1, separator)) + " columns " +
                              std::to_string(columns) + " sort " + std::to_string(sortColumn);
    FUZZ_CHECK(got.VisibleLength == visible.size() &&
                   std::memcmp(out.get(), visible.data(), visible.size()) == 0,
               where + "\nvisible " + Show(std::string(out.get(), got.VisibleLength)) +
                   ", the rule gives " + Show(visible));
    FUZZ_CHECK(got.SeparatorCount == column, where);
    FUZZ_CHECK(CountSeparators(line, separator) == column, where);
    if (sortColumn >= 0)
        FUZZ_CHECK(got.SortKey == key,
                   where + "\nkey " + Show(got.SortKey) + ", the rule gives " + Show(key));

    // Column names: a field starts at position 0 and at every separator; each
    // of fields 0..30 is named by up to 5 bytes after its start (column 0:
    // positions 0 to 5), the span ending early at a separator or the line's
    // end, the name stopping before a colon.
    std::array<std::string, 32> wantNames{};
    int32_t fields = 0;
    for (size_t s = 0; s < line.size() || s == 0; ++s) {
        if (s != 0 && line[s] != separator) continue;
        size_t e = 5;
        for (size_t k = 1; k <= 4; ++k) {
            if (s + k >= line.size() || line[s + k] == separator) {
                e = k;
                break;
            }
        }
        if (fields <= 30) {
            for (size_t p = s == 0 ? 0 : s + 1; p <= s + e && p < line.size() && line[p] != ':';
                 ++p)
                wantNames[fields] += line[p];
        }
        ++fields;
        if (line.empty()) break;
    }
    const DerivedColumns names = ColumnNamesFromLine(line, separator);
    FUZZ_CHECK(names.MaxColumn == std::max(fields - 1, 0), where);
    for (int c = 0; c < 32; ++c) {
        const ColumnName& name = names.Names[c];
        const std::string text(name.data(), strnlen(name.data(), name.size()));
        FUZZ_CHECK(text == wantNames[c], where + "\nname of column " + std::to_string(c) + " " +
                                             Show(text) + ", the rule gives " + Show(wantNames[c]));
    }
    return 0;
}
