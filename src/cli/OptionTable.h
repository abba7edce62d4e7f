#pragma once
// Every option of tallyrook-search, once: its names, the value it takes, what
// it sets in CliOptions and its lines in --help. The parser and --help read
// this table, the build writes the bash completion's option lists from it
// (MakeCompletion.cpp), and the tests hold the manual page to it.

#include <span>
#include <string>

#include "cli/CliOptions.h"

namespace tallyrook::cli {

// The description of one form of an option in --help.
struct OptionHelp {
    // The value as shown after the names (FILE, COL[:asc|:desc], memory|disk);
    // nullptr when there is none.
    const char* Value;
    // Its lines, each ended by '\n', wrapped to fit beside the names.
    const char* Text;
};

struct CliOption {
    char Short;        // '\0' when it has no short name
    const char* Long;  // without its leading "--"
    // Sets the option from its value (empty for an on/off option); false with
    // the message when the value is bad.
    bool (*Apply)(const std::string& value, CliOptions& out, std::string& error);
    // Help.Value names the value; an option without one is on/off.
    OptionHelp Help;
    OptionHelp OtherForm = {nullptr, nullptr};  // a second form with a head of its own

    // An on/off option takes no value, not even after '=' (--count=no).
    bool TakesValue() const { return Help.Value != nullptr; }
};

// In the order --help shows them.
std::span<const CliOption> CliOptionTable();

// The option that `name` ("-r", "--recursive") names; nullptr when none does.
const CliOption* FindCliOption(const std::string& name);

// The lines of the options in --help.
std::string CliOptionHelp();

}  // namespace tallyrook::cli
