// The one instance of each shared record.
#include "base/app_state.h"

namespace dialwise {

// Defines the shared records and copies a reading's display texts into APP.
APPTYPE APP;
FONTTYPE FNT;
std::string CRLF(2, '\0');
int8_t DEVELOPMENT = 0;

void store_display(int16_t n, const DisplayReading& display) {
  std::string& value = n == 1 ? APP.VAL1 : APP.VAL2;
  std::string& unit = n == 1 ? APP.UNIT1 : APP.UNIT2;
  std::string& mode = n == 1 ? APP.MODE1 : APP.MODE2;
  value = display.text;
  unit = display.unit;
  mode = display.mode;
}

void store_reading(const Reading& reading) {
  store_display(1, reading.primary);
  // A one-field line has an empty secondary, so storing it also clears the previous reading's
  // VAL2, UNIT2 and MODE2.
  store_display(2, reading.secondary);
}

}  // namespace dialwise
