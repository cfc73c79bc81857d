// The one instance of each shared record.
#include "core/base/app_state.h"

namespace dialwise {

APPTYPE APP;
FONTTYPE FNT;
std::string CRLF(2, '\0');
int8_t DEVELOPMENT = 0;

}  // namespace dialwise
