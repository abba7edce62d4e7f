/*
 * Looks up the device and inode of the output once, then compares each input's with them, sorting
 * the inputs into those to search and messages about the others.
 */
#include "cli/OutputGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sources/StandardInput.h"

namespace tallyrook::cli {

std::vector<std::string> TakeOutOutputFiles(int outputFd, std::vector<std::string>& files) {
    std::vector<std::string> problems;
    struct stat out;
    if (::fstat(outputFd, &out) != 0 || !S_ISREG(out.st_mode)) return problems;
    std::vector<std::string> kept;
    kept.reserve(files.size());
    for (std::string& file : files) {
        struct stat st;
        // "-" is standard input, whatever file it is.
        const int looked =
            IsStandardInput(file) ? ::fstat(STDIN_FILENO, &st) : ::stat(file.c_str(), &st);
        // A failed lookup leaves nothing usable in st, so its result is tested before the fields
        // are compared.
        if (looked == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
            problems.push_back(file + ": input file is also the output");
        else
            kept.push_back(std::move(file));
    }
    files = std::move(kept);
    return problems;
}

}  // namespace tallyrook::cli
