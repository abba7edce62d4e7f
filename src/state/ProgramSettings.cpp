/*
 * Reads a tab's fixed-size column names, packs preset flags into a bit mask and resets tabs.
 */
#include "state/ProgramSettings.h"

#include <cstring>

namespace tallyrook {

std::string ColumnNameText(const TProgramSettings& tab, int column) {
    if (column < 0 || column >= kColumnCount) return {};
    const ColumnName& name = tab.ColumnNames[column];
    // A name filling its array has no zero byte, so the scan is bounded.
    return std::string(name.data(), strnlen(name.data(), name.size()));
}

ColumnMask MaskOfRow(const PresetRow& row) {
    ColumnMask mask = 0;
    // Flags 0 and 3 give mask 9.
    for (int c = 0; c < kColumnCount; ++c)
        if (row[c]) mask |= ColumnMask{1} << c;
    return mask;
}

void CleanTab(TProgramSettings& tab) {
    tab = TProgramSettings{};
}

}  // namespace tallyrook
