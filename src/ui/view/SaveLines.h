#pragma once
// Writes the lines of a result view to a file, each line break as CR LF and
// nothing after the last line. The bytes are written as the view holds them,
// in the code page they came in. The file is replaced atomically: a new file
// is written beside it and renamed over it, so a failed save leaves the old
// file as it was.

#include <string>

#include "ui/view/LineTable.h"

namespace tallyrook::ui {

// Empty on success, else a message that names the file and the reason.
std::string SaveLines(const LineTable& table, const std::string& path);

}  // namespace tallyrook::ui
