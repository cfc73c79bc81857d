// The simulated SCPI models and the positions of their dials. Ranges are the meters'
// own full scales; each dial visits every function the model has, and one position
// overloads (open leads on a resistance range, or a current beyond the range).
#include "tools/meter-sim/scpi_sim_models.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace dialwise::meter_sim {
namespace {

// Holds the fixed data that tells the simulated meters apart, and finds a model by name. Each
// model has a constant table of dial positions, and kModels ties that table to the model's texts,
// timings and quirks. The entries refer to the dial tables by span and nothing is copied, so all
// of it lives as long as the program. A caller gets a pointer or span into this data and never has
// to free it.
constexpr DialPosition k34401Dial[] = {
    {"VOLT", 10, 1.234567},   {"VOLT:AC", 750, 230.12}, {"CURR", 0.1, 0.0123456},
    {"CURR:AC", 1, 0.501234}, {"RES", 1000, 998.7654},  {"FRES", 100, 99.98765},
    {"FREQ", 3, 50.00213},    {"PER", 3, 0.01999915},   {"CONT", 0, 12.345},
    {"DIOD", 0, 0.51234},     {"RES", 100, 0, true},    {"VOLT", 0.1, 0.01234567},
};

// The overload here is on a current range, not a resistance one. The third position has a negative
// level, so the minus sign gets used as well.
constexpr DialPosition k34461Dial[] = {
    {"VOLT", 10, 1.234567},   {"VOLT:AC", 100, 23.0123}, {"CURR", 0.01, -0.00123456},
    {"CURR:AC", 1, 0.501234}, {"RES", 10000, 4701.234},  {"FRES", 100, 99.98765},
    {"FREQ", 10, 1000.0213},  {"PER", 10, 0.000999979},  {"CAP", 1e-6, 4.70123e-7},
    {"TEMP", 0, 23.4567},     {"CONT", 0, 0.123},        {"DIOD", 0, 0.61234},
    {"CURR", 0.001, 0, true},
};

// A function may stand in a table more than once: RES is here on 2000 with a reading and on 200
// with an overload.
constexpr DialPosition kSdm3055Dial[] = {
    {"VOLT", 2, 1.234567},    {"VOLT:AC", 200, 120.034}, {"CURR", 0.2, 0.0123456},
    {"CURR:AC", 2, 0.501234}, {"RES", 2000, 998.7654},   {"FRES", 200, 99.98765},
    {"FREQ", 2, 50.00213},    {"PER", 2, 0.01999915},    {"CAP", 2e-6, 4.70123e-7},
    {"CONT", 0, 2.345},       {"DIOD", 0, 0.51234},      {"RES", 200, 0, true},
};

// The last position is a small negative voltage; with this model's "%.6E" it prints as
// -2.758856E-05, while a positive level gets no sign. There is no PER position.
constexpr DialPosition kXdm1041Dial[] = {
    {"VOLT", 5, 1.234567},         {"VOLT:AC", 500, 230.12},  {"CURR", 0.5, 0.0123456},
    {"CURR:AC", 5, 0.501234},      {"RES", 5000, 998.7654},   {"FRES", 500, 99.98765},
    {"FREQ", 0, 50.00213},         {"CAP", 5e-6, 4.70123e-7}, {"CONT", 0, 12.345},
    {"DIOD", 0, 0.51234},          {"TEMP", 0, 23.4567},      {"RES", 500, 0, true},
    {"VOLT", 0.05, -2.758856e-05},
};

// FREQ and PER have range 0, the mark for a function without one.
constexpr DialPosition kKeithley2000Dial[] = {
    {"VOLT", 10, 1.234567},   {"VOLT:AC", 750, 230.12}, {"CURR", 0.01, 0.00123456},
    {"CURR:AC", 1, 0.501234}, {"RES", 1000, 998.7654},  {"FRES", 100, 99.98765},
    {"FREQ", 0, 50.00213},    {"PER", 0, 0.01999915},   {"TEMP", 0, 23.4567},
    {"CONT", 0, 12.345},      {"DIOD", 0, 0.51234},     {"RES", 100, 0, true},
};

// An overload is stated by the fourth field, not by the level: the RES 100 row has level 0 and is
// marked true.
constexpr DialPosition k8846Dial[] = {
    {"VOLT", 10, 1.234567},   {"VOLT:AC", 1000, 230.12}, {"CURR", 0.1, 0.0123456},
    {"CURR:AC", 1, 0.501234}, {"RES", 1000, 998.7654},   {"FRES", 100, 99.98765},
    {"FREQ", 0, 50.00213},    {"PER", 0, 0.01999915},    {"CAP", 1e-6, 4.70123e-7},
    {"CONT", 0, 12.345},      {"DIOD", 0, 0.51234},      {"RES", 100, 0, true},
};

// Values go by position in the order of SimModel's fields, so a field added or moved there must be
// changed in each entry. The five flags at the end are needs_remote, says_ok, one_query_at_a_time,
// clears_with_ctrl_c and has_terminal_mode. The number before them is the resolution share: 3e-7
// on the 10 V range gives 3e-6. It is 0 for the two models whose function form carries no
// resolution.
constexpr SimModel kModels[] = {
    {"34401a", "HEWLETT-PACKARD,34401A,0,10-5-2", "\n", FunctionForm::kConfWithRange,
     ReadingStyle::kTriggered, "%+.8E", "+9.90000000E+37", 20, 1000, 3e-7, true, false, true, true,
     false, k34401Dial},
    {"34461a", "Keysight Technologies,34461A,MY53207896,A.02.14-02.40-02.14-00.49-01-01", "\n",
     FunctionForm::kConfWithRange, ReadingStyle::kTriggered, "%+.8E", "+9.90000000E+37", 20, 200,
     1e-7, false, false, false, false, false, k34461Dial},
    {"sdm3055", "Siglent Technologies,SDM3055,SDM35HBQ7R1234,1.01.01.25", "\n",
     FunctionForm::kConfWithRange, ReadingStyle::kTriggered, "%+.8E", "+9.90000000E+37", 6, 100,
     1e-6, false, false, false, false, false, kSdm3055Dial},
    {"xdm1041", "OWON,XDM1041,2144123,V3.7.2,2", "\n", FunctionForm::kOwonFunc, ReadingStyle::kOwon,
     "%.6E", "1E+9", 15, 60, 0, false, true, false, false, false, kXdm1041Dial},
    {"2000", "KEITHLEY INSTRUMENTS INC.,MODEL 2000,1234567,A19  /A02", "\n",
     FunctionForm::kConfWordOnly, ReadingStyle::kContinuous, "%+.8E", "+9.90000000E+37", 5, 5, 0,
     false, false, false, false, false, kKeithley2000Dial},
    {"8846a", "FLUKE,8846A,2345678,08/02/10-11:53", "\r\n", FunctionForm::kConfWithRange,
     ReadingStyle::kTriggered, "%+.8E", "+9.90000000E+37", 20, 500, 1e-7, false, false, false,
     false, true, k8846Dial},
};

}  // namespace

// The order is that of kModels, and the span stays valid for the whole run.
std::span<const SimModel> sim_models() { return kModels; }

const SimModel* find_sim_model(std::string_view name) {
  for (const SimModel& model : kModels) {
    // The lengths must agree before std::equal runs, as it reads name.size() characters from the
    // table's name. So "34401" does not find "34401a".
    if (model.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), model.name.begin(), [](char a, char b) {
          // Only the caller's letter is lowered, so names in kModels must be written in lower
          // case: "34401A" finds "34401a". The cast keeps tolower within the values it accepts.
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return &model;
    }
  }
  return nullptr;
}

}  // namespace dialwise::meter_sim
