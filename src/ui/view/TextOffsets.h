#pragma once
// Character offsets into the whole text of a result view, as a plain text
// control counts them: UTF-16 units of the decoded lines, each line break
// counting as its two characters CR LF. Working these out goes over every
// line before the position, so they serve commands, not painting.

#include <cstdint>

#include "ui/common/CodePage.h"
#include "ui/view/LineTable.h"
#include "ui/view/TextDocument.h"

namespace tallyrook::ui {

uint64_t OffsetOf(const LineTable& table, const CodePage& codePage, TextPos pos);
// The position at offset; an offset inside a line break or past the end
// gives the end of that line or of the text.
TextPos PosAtOffset(const LineTable& table, const CodePage& codePage, uint64_t offset);

}  // namespace tallyrook::ui
