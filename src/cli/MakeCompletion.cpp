// Writes the bash completion of tallyrook-search from its template, the
// option lists filled in from the option table, so that they cannot drift
// from the options the program takes:
//   @OPTION_NAMES@         every name, as offered for a word starting with "-"
//   @OPTIONS_WITH_VALUES@  the names of options taking a value, as a pattern
//                          (--(a|b)|-E), whose next word is no search string
//   tallyrook-make-completion TEMPLATE OUTPUT

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/OptionTable.h"

namespace {

using tallyrook::cli::CliOption;
using tallyrook::cli::CliOptionTable;

std::string OptionNames() {
    std::string names;
    size_t lineStart = 0;
    for (const CliOption& option : CliOptionTable()) {
        std::string words = std::string("--") + option.Long;
        if (option.Short) words = std::string{'-', option.Short, ' '} + words;
        if (names.size() - lineStart + words.size() > 72) {
            names += "\n           ";
            lineStart = names.size();
        } else if (!names.empty()) {
            names += ' ';
        }
        names += words;
    }
    return names;
}

std::string OptionsWithValues() {
    std::string longNames, shortNames;
    for (const CliOption& option : CliOptionTable()) {
        if (!option.TakesValue()) continue;
        if (!longNames.empty()) longNames += '|';
        longNames += option.Long;
        if (option.Short) {
            shortNames += "|-";
            shortNames += option.Short;
        }
    }
    return "--(" + longNames + ")" + shortNames;
}

bool Replace(std::string& text, const std::string& mark, const std::string& with) {
    const size_t at = text.find(mark);
    if (at == std::string::npos) return false;
    text.replace(at, mark.size(), with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (!in || !Replace(text, "@OPTION_NAMES@", OptionNames()) ||
        !Replace(text, "@OPTIONS_WITH_VALUES@", OptionsWithValues())) {
        std::fprintf(stderr, "%s: cannot read it, or a list's mark is missing\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write it\n", argv[2]);
        return 1;
    }
    return 0;
}
