#pragma once
// Who makes the program and how to reach them: the About and licence dialogs.

namespace tallyrook::ui {

inline constexpr const char* kAuthors = "the Tallyrook authors";
inline constexpr const char* kMailAddress = "authors@tallyrook.example.org";
inline constexpr const char* kWebAddress = "https://tallyrook.example.org";

}  // namespace tallyrook::ui
