/*
 * Streams a table's lines through an AtomicFile's buffered writer and then commits it, turning an
 * error code from Create or Commit into a message.
 */
#include "ui/view/SaveLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/FileIO.h"

namespace tallyrook::ui {
namespace {

std::string Reason(const std::string& path, int error) {
    return "Cannot save " + path + ": " + std::strerror(error);
}

}  // namespace

std::string SaveLines(const LineTable& table, const std::string& path) {
    AtomicFile file;
    if (const int err = file.Create(path)) return Reason(path, err);
    BufferedWriter& out = file.Out();
    // lineCount() must be at least 1 here, or the subtraction wraps around.
    const size_t last = table.lineCount() - 1;
    table.forEachLine(0, [&](size_t index, std::string_view text) {
        // A failed Put ends the walk at that line.
        return out.Put(text) && (index == last || out.Put("\r\n"));
    });
    if (const int err = file.Commit()) return Reason(path, err);
    return {};
}

}  // namespace tallyrook::ui
