#pragma once
// Printed lines turned into UTF-8 at the terminal edge (engine/Utf8Lines.h).

#include "engine/Utf8Lines.h"

namespace tallyrook::cli {

using Utf8Output = tallyrook::Utf8Lines;

}  // namespace tallyrook::cli
