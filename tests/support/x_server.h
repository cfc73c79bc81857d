// An X server of a test's own (Xvfb), started with the arguments the test gives (for
// example "-extension MIT-SHM" for a display that shares no memory, as a remote one
// over ssh), on a display number it picks itself; $DISPLAY points at it while the
// server lives. What the server writes to its standard error (an "-audit" trail, for
// one) goes to error_file when one is named. Ended when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace dialwise::testing {

class XServer {
 public:
  explicit XServer(const std::vector<std::string>& extra_arguments,
                   const std::string& screen = "1280x1024x24",
                   const std::string& error_file = "/dev/null");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server did not come up.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::optional<std::string> old_display_;
};

}  // namespace dialwise::testing
