// The web server: no thread and no loop of its own. Each call from the main loop
// either opens the listener or serves one waiting connection from accept to close.
#include "web/web_server.h"

#include <string>

#include "core/base/app_state.h"
#include "platform/services.h"
#include "web/http_response.h"
#include "web/reading_page.h"

namespace dialwise {
namespace {

// Time a fresh connection gets to deliver its request; the main loop waits with it.
constexpr int64_t kRequestWaitMs = 100;

}  // namespace

int16_t CHECKWEB() {
  int16_t result = kFalse;
  if (APP.WEBHOST == 0) {
    // A failed open gives 0 and is simply tried again on the next pass; a port held
    // by another program frees up by itself sooner or later.
    if (APP.WEBPORT > 0) {
      APP.WEBHOST = static_cast<int16_t>(platform::sockets().open_listener(APP.WEBPORT));
    }
    return result;  // the call that opens the listener serves nothing
  }

  platform::Sockets& net = platform::sockets();
  const int connection = net.accept(APP.WEBHOST);
  if (connection != 0) {
    platform::clock().sleep_ms(kRequestWaitMs);
    // One read: whatever arrived during the wait is the request; later bytes are
    // never read. Its text is not looked at, only whether there is any.
    const std::string request = net.read_available(connection);
    const std::string response = request.empty() ? HTTPRESPONSE("", "text/html")
                                                 : HTTPRESPONSE(BUILDHTML(), "text/html");
    net.write_all(connection, response);
    result = kTrue;
    net.close(connection);
  }
  return result;
}

void close_web_listener() {
  if (APP.WEBHOST != 0) {
    platform::sockets().close(APP.WEBHOST);
    APP.WEBHOST = 0;
  }
}

}  // namespace dialwise
