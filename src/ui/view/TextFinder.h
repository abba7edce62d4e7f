#pragma once
// Finds bytes in the lines of a result view without decoding them. Runs of
// source lines are scanned as whole blocks of memory; edited lines one by
// one. A '\n' in the pattern stands for a line break.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "ui/view/LineTable.h"
#include "ui/view/TextDocument.h"

namespace tallyrook::ui {

struct FoundText {
    TextPos start;
    TextPos end;
};

// Called now and then with the lines gone over so far.
using FindProgress = std::function<void(size_t linesDone)>;

// The first occurrence of pattern that starts at or after from and on a line
// no later than lastStartLine. An empty pattern is never found.
std::optional<FoundText> FindForward(const LineTable& table, TextPos from, std::string_view pattern,
                                     size_t lastStartLine, const FindProgress& progress = {});

}  // namespace tallyrook::ui
