// The one instance of each shared record.
#include "core/app_state.h"

namespace dialwise {

APPTYPE APP;
FONTTYPE FNT;
std::string CRLF(2, '\0');
int8_t DEVELOPMENT = 0;

void reset_app_state() {
  APP = APPTYPE{};
  FNT = FONTTYPE{};
  CRLF.assign(2, '\0');
  DEVELOPMENT = 0;
}

}  // namespace dialwise
