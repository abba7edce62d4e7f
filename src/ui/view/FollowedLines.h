#pragma once
// The lines a followed tab has appended after its result, kept where the
// tab's cache keeps lines: in memory, batch by batch, or in a temporary file
// of which only the start of every 64th line is held in memory, so that a day
// of appends takes a few megabytes however many lines it brings.

#include <QString>

#include <memory>
#include <string>

#include "ui/view/LineSource.h"

namespace tallyrook {
class ResultLines;
}

namespace tallyrook::ui {

class FollowedLines {
  public:
    virtual ~FollowedLines() = default;
    // Keeps a batch; empty on success, else why it could not.
    virtual QString append(std::shared_ptr<const ResultLines> lines) = 0;
    // Every line kept so far, to show after the result. Read on the window's
    // thread only; a later append leaves it as it was.
    virtual std::shared_ptr<const LineSource> lines() const = 0;
    virtual size_t lineCount() const = 0;
};

std::unique_ptr<FollowedLines> FollowedInMemory();
// In a temporary file in `folder` (the default one when empty), removed from
// the folder at once: it is gone when the lines are. Null with the reason
// when it cannot be made.
std::unique_ptr<FollowedLines> FollowedInFile(const std::string& folder, QString& error);

}  // namespace tallyrook::ui
