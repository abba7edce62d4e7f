#pragma once
// The program's licence: the LICENSE file at the root of the sources, built
// into the program so that the licence dialog shows exactly what it says.

namespace tallyrook::ui {

extern const char* const kLicenseText;

}  // namespace tallyrook::ui
