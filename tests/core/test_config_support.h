#pragma once
// The hand-made settings files under tests/data/config, beside the shared helpers.

#include <string>

#include "TestSupport.h"

namespace tallyrook::test {

inline std::string ConfigFixture(const std::string& name) {
    return std::string(TALLYROOK_TEST_DATA) + "/config/" + name;
}

}  // namespace tallyrook::test
