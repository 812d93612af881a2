// Running the current test again as an unprivileged user, for what only rights decide
// (as root, file and device permissions do not count): the test binary is started anew
// through setpriv as user and group 65534 with just this test selected and `env` added
// to its environment, so the test can tell by a variable that it is the second run.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// True when the test passed in the unprivileged run.
bool passes_as_unprivileged_user(const std::vector<std::string>& env);

}  // namespace testing_support
