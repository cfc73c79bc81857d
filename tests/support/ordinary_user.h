// Running the program and the simulator as an ordinary user, as people do: the
// exclusive flag of a terminal stops everyone but root, so a fault that leaves it set
// only shows for an ordinary user. When the tests run as root they switch to the
// user that scripts/setup --tests makes (setpriv); otherwise they are that user already.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dialwise::testing {

class TempDir;

// The account scripts/setup --tests makes for these tests.
inline constexpr char kOrdinaryUserName[] = "dialwise-test";

struct OrdinaryUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // Words before a command that run it as the user (empty: the tests are the user).
  std::vector<std::string> launcher;
  // A home of the user's own, with a copy of the X authority the tests were given,
  // so the user's programs may open windows on the test's display.
  std::map<std::string, std::string> env;
  std::shared_ptr<TempDir> home;  // removed with the last copy
};

// The user; nothing when the tests run as root and the account is missing.
std::optional<OrdinaryUser> ordinary_user();

// Makes the file or directory the user's (nothing when the tests are the user).
void hand_over(const OrdinaryUser& user, const std::string& path);

}  // namespace dialwise::testing
