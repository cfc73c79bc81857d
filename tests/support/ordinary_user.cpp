// The ordinary user for tests: found by name when the tests run as root, with a home
// made afresh in /tmp that holds a copy of the X authority file.
#include "tests/support/ordinary_user.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace dialwise::testing {

std::optional<OrdinaryUser> ordinary_user() {
  OrdinaryUser user;
  if (getuid() != 0) {
    user.uid = getuid();
    user.gid = getgid();
    return user;
  }
  const passwd* entry = getpwnam(kOrdinaryUserName);
  if (entry == nullptr) return std::nullopt;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  user.launcher = {"setpriv", "--reuid=" + std::to_string(user.uid),
                   "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};

  user.home = std::make_shared<TempDir>();
  user.env["HOME"] = user.home->path();
  if (const char* authority = getenv("XAUTHORITY"); authority != nullptr) {
    const std::string copy = user.home->path() + "/Xauthority";
    write_file(copy, read_file(authority));
    hand_over(user, copy);
    user.env["XAUTHORITY"] = copy;
  }
  hand_over(user, user.home->path());
  return user;
}

void hand_over(const OrdinaryUser& user, const std::string& path) {
  if (getuid() == 0 && chown(path.c_str(), user.uid, user.gid) != 0) {
    std::perror(("chown " + path).c_str());
  }
}

}  // namespace dialwise::testing
