/*
 * Reads option values strictly, in layers: one function turns a whole string into an int, the next
 * adds the column range, and the list and sort readers cut their text up and hand it the pieces.
 * Apart from the plain int reader, each leaves a message when it returns false.
 */
#include "cli/OptionValues.h"

#include <charconv>

namespace tallyrook::cli {

bool ParseInt(const std::string& text, int& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes a minus sign but no plus sign or leading blanks. A number beyond int sets
    // ec, and p short of e means something follows the digits, as in 12x.
    auto [p, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && p == e && !text.empty();
}

bool ParseColumn(const std::string& text, int& column, std::string& error) {
    // An out-of-range number is still written to column, so callers must go by the result.
    if (!ParseInt(text, column) || column < 0 || column >= kColumnCount) {
        error = "bad column '" + text + "': columns are numbers from 0 to 31";
        return false;
    }
    return true;
}

bool ParseColumnList(const std::string& text, ColumnMask& mask, std::string& error) {
    mask = 0;
    if (text.empty()) return true;  // no column shown
    size_t pos = 0;
    // The <= lets a trailing comma yield one more, empty item, which ParseColumn refuses; without
    // a comma, pos ends at size + 1.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        // Searching from 1 leaves a leading dash in the item, so -3 is refused as a column, not
        // split as a range.
        const size_t dash = item.find('-', 1);
        int from, to;
        if (dash == std::string::npos) {
            if (!ParseColumn(item, from, error)) return false;
            to = from;
        } else {
            if (!ParseColumn(item.substr(0, dash), from, error) ||
                !ParseColumn(item.substr(dash + 1), to, error))
                return false;
            if (to < from) {
                error = "bad column range '" + item + "'";
                return false;
            }
        }
        // Both ends count: 5-7 sets bits 5, 6 and 7, adding 224.
        for (int c = from; c <= to; ++c)
            mask |= ColumnMask{1} << c;
        pos = comma + 1;
    }
    return true;
}

bool ParseThreads(const std::string& text, const char* origin, unsigned& threads,
                  std::string& error) {
    int n;
    if (!ParseInt(text, n) || n < 1 || n > 256) {
        error = "bad thread count '" + text + "'" + (origin ? std::string(" in ") + origin : "") +
                ": use 1 to 256";
        return false;
    }
    threads = static_cast<unsigned>(n);
    return true;
}

bool ParseSort(const std::string& value, SortKey& key, std::string& error) {
    size_t colon = value.find(':');
    int c;
    if (!ParseColumn(value.substr(0, colon), c, error)) return false;
    std::optional<SortOrder> order;
    bool numeric = false;
    while (colon != std::string::npos) {
        const size_t next = value.find(':', colon + 1);
        // In 3:num:desc, colon is 1 and next is 5, giving the 3 characters of num. For the last
        // part next is npos, and substr stops at the end.
        const std::string part = value.substr(colon + 1, next - colon - 1);
        if ((part == "asc" || part == "desc") && !order) {
            order = part == "desc" ? SortOrder::Descending : SortOrder::Ascending;
        } else if (part == "num" && !numeric) {
            numeric = true;
        } else {
            error = "bad sort order '" + value.substr(value.find(':') + 1) +
                    "': use asc or desc, and num to compare numbers";
            return false;
        }
        colon = next;
    }
    // Reached only when every part was good, so a failed parse leaves key untouched.
    key.Column = static_cast<uint8_t>(c);
    key.Order = order.value_or(SortOrder::Ascending);
    key.Numeric = numeric;
    return true;
}

}  // namespace tallyrook::cli
