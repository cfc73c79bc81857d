// The model table. Facts the makers' manuals and drivers confirm are plain; those
// they do not are marked "unconfirmed" beside the field, so a wrong guess costs one
// cell of this table. Each row carries a reply of its meter for the table test.
#include "meter/scpi_models.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace dialwise::scpi {
namespace {

constexpr int kNoPause = 0;

// Fields in the order of ScpiModel.
constexpr ScpiModel kModels[] = {
    {
        "34401a",
        "HP/Agilent 34401A",
        "HEWLETT-PACKARD|Agilent Technologies|Keysight Technologies",
        "34401A",
        "HEWLETT-PACKARD,34401A,0,10-5-2",  // serial and firmware form unconfirmed
        // A DTE: null-modem cable; it takes data only while our DTR is true and sends
        // only while its DSR is.
        "9600/8n2/dtrdsr",
        0,
        "\n",
        {"SYST:REM"},
        "SYST:LOC",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        1500,
        kNoPause,
        0,  // an AC reading takes about a second
        {9e37, 0},
        7,
        false,
        false,
        true,
        false,
    },
    {
        // Truevolt. Older firmware says Agilent; set to identify as a 34401A it
        // matches the row above and is served as one.
        "34461a",
        "Keysight 34461A/34465A",
        "Keysight Technologies|Agilent Technologies",
        "34461A|34465A",
        "Keysight Technologies,34461A,MY53207896,A.02.14-02.40-02.14-00.49-01-01",
        "",
        5025,
        "\n",  // LAN and USB-TMC only; port 5025 unconfirmed for Truevolt
        {},
        "",
        "CONF?",
        "",
        "UNIT:TEMP?",
        "INIT",
        "FETC?",
        2000,
        20,
        0,  // the pause after INIT helps on AC and frequency; its length unconfirmed
        {9e37, 0},
        7,
        false,
        false,
        false,
        false,
    },
    {
        // The meter must be set to its Rigol command set on the panel (in the
        // Fluke 45 set it is the streaming kind). Reply of :FUNC? and the RS-232
        // defaults unconfirmed; so is the overload mark.
        "dm3058",
        "Rigol DM3058",
        "RIGOL TECHNOLOGIES",
        "DM3058*",
        "Rigol Technologies,DM3058,DM3L123456789,01.01.00.01.11.00",  // form unconfirmed
        "9600/8n1",
        0,
        "\n",
        {},
        "",
        ":FUNC?",
        "",
        "",
        "",
        ":MEAS:{measure}?",
        2000,
        kNoPause,
        3000,  // readings settle for 3 s after a change of function or range
        {9e37, 0},
        6,
        false,
        false,
        false,
        false,
    },
    {
        "dm3068",
        "Rigol DM3068",
        "RIGOL TECHNOLOGIES",
        "DM3068*",
        "Rigol Technologies,DM3068,DM3O123456789,01.01.00.02.05.00",  // form unconfirmed
        "9600/8n1",
        5555,
        "\n",  // LAN port unconfirmed
        {},
        "",
        ":FUNC?",
        "",
        "",
        "",
        ":MEAS:{measure}?",
        2000,
        kNoPause,
        3000,
        {9e37, 0},
        7,
        false,
        false,
        false,
        false,
    },
    {
        // Siglent: maker spelling beyond "Siglent Technologies" and the LAN port
        // (5025, or 5024) unconfirmed.
        "sdm3045x",
        "Siglent SDM3045X",
        "Siglent Technologies",
        "SDM3045X*",
        "Siglent Technologies,SDM3045X,SDM34FAC4R0123,1.01.01.25",
        "",
        5025,
        "\n",
        {},
        "",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        2000,
        kNoPause,
        0,
        {9e37, 0},
        5,
        false,
        false,
        false,
        false,
    },
    {
        "sdm3055",
        "Siglent SDM3055",
        "Siglent Technologies",
        "SDM3055*",
        "Siglent Technologies,SDM3055,SDM35HBQ7R1234,1.01.01.25",
        "",
        5025,
        "\n",
        {},
        "",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        2000,
        kNoPause,
        0,
        {9e37, 0},
        6,
        false,
        false,
        false,
        false,
    },
    {
        "sdm3065x",
        "Siglent SDM3065X",
        "Siglent Technologies",
        "SDM3065X*",
        "Siglent Technologies,SDM3065X,SDM36GBC5R0456,3.01.01.10",
        "",
        5025,
        "\n",
        {},
        "",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        2000,
        kNoPause,
        0,
        {9e37, 0},
        7,
        false,
        false,
        false,
        false,
    },
    {
        // Owon over its CH340 USB serial port. Five fields in *IDN?. Some firmware
        // answers every non-query with "OK" (sometimes more than one) and CONF?,
        // SYST:ERR? and even *OPC? not at all, so only FUNC? and RANGE1? ask. Whether
        // SYST:REM is needed, and that SYST:LOC exists, is unconfirmed.
        "xdm1041",
        "Owon XDM1041/XDM1241",
        "OWON",
        "XDM1041|XDM1241",
        "OWON,XDM1241,24412417,V4.3.0,3",
        "115200/8n1",
        0,
        "\n",
        {"SYST:REM"},
        "SYST:LOC",
        "FUNC?",
        "RANGE1?",
        "",
        "",
        "MEAS1?",
        1500,
        kNoPause,
        0,
        {9e37, 1e9},
        5,  // 55000 counts
        true,
        false,
        false,
        false,
    },
    {
        "xdm2041",
        "Owon XDM2041",
        "OWON",
        "XDM2041",
        "OWON,XDM2041,2138005,V2.3.0,2",  // form of the XDM1241's reply
        "115200/8n1",
        0,
        "\n",
        {"SYST:REM"},
        "SYST:LOC",
        "FUNC?",
        "RANGE1?",
        "",
        "",
        "MEAS1?",
        1500,
        kNoPause,
        0,
        {9e37, 1e9},
        5,
        true,
        false,
        false,
        false,
    },
    {
        // Native mode (in its Fluke 45 emulation it answers "FLUKE, 45" and streams).
        // *IDN? form, RS-232 factory settings, LAN port, CONF? and the overload mark
        // unconfirmed. In RS-232 terminal mode it echoes and prompts; in computer
        // mode it does not.
        "8846a",
        "Fluke 8845A/8846A",
        "FLUKE",
        "8845A|8846A",
        "FLUKE,8846A,2345678,08/02/10-11:53",
        "9600/8n1",
        3490,
        "\n",
        {},
        "",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        1500,
        kNoPause,
        0,
        {9e37, 0},
        7,
        false,
        true,
        false,
        false,
    },
    {
        // RS-232 baud rate, flow and terminator are chosen on the panel: factory
        // 4800 baud, no flow, LF. :DATA? gives the latest reading without a trigger,
        // so the meter keeps measuring at its own pace; READ? would clash with its
        // continuous trigger. FORM:ELEM READ keeps units and status off the reply.
        "2000",
        "Keithley 2000",
        "KEITHLEY INSTRUMENTS*",
        "MODEL 2000",
        "KEITHLEY INSTRUMENTS INC.,MODEL 2000,1234567,A19  /A02",
        "4800/8n1",
        0,
        "\n",
        {":FORM:ELEM READ"},
        "",
        ":CONF?",
        "",
        ":UNIT:TEMP?",
        "",
        ":DATA?",
        1500,
        kNoPause,
        0,
        {9e37, 0},
        7,
        false,
        false,
        false,
        false,
    },
    {
        // The DMM6500 speaks the 2000's set after *LANG SCPI2000 and a restart. Its
        // reply in that mode and its serial port are unconfirmed.
        "dmm6500",
        "Keithley DMM6500 (SCPI2000)",
        "KEITHLEY INSTRUMENTS*",
        "MODEL DMM6500|DMM6500",
        "KEITHLEY INSTRUMENTS,MODEL DMM6500,04412345,1.7.0b",
        "",
        5025,
        "\n",
        {":FORM:ELEM READ"},
        "",
        ":CONF?",
        "",
        ":UNIT:TEMP?",
        "",
        ":DATA?",
        1500,
        kNoPause,
        0,
        {9e37, 0},
        7,
        false,
        false,
        false,
        false,
    },
    {
        // Its commands are unconfirmed: served with the common ones only. Some
        // models send three fields (no serial number); SYST:REM unconfirmed.
        "gdm8341",
        "GW Instek GDM-8341/8351",
        "GW*",
        "GDM8341|GDM8351|GDM-8341|GDM-8351",
        "GW INSTEK,GDM8341,FW1.00",
        "115200/8n1",
        0,
        "\n",
        {"SYST:REM"},
        "",
        "CONF?",
        "",
        "",
        "",
        "READ?",
        2000,
        kNoPause,
        0,
        {9e37, 0},
        6,
        false,
        false,
        false,
        false,
    },
    {
        // Any other meter that answers *IDN?: the common SCPI commands only.
        "scpi",     "SCPI meter", "*",   "*",       "ACME Instruments,DMM-1,0,1.0",
        "9600/8n1", 5025,         "\n",  {},        "",
        "CONF?",    "",           "",    "",        "READ?",
        2000,       kNoPause,     0,     {9e37, 0}, 6,
        false,      false,        false, true,
    },
};

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// One alternative, "*" standing for any run of bytes, matched without regard to case.
bool glob_matches(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;  // the last "*" seen, and where its run began
  size_t run = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      run = t;
    } else if (p < pattern.size() && folded(pattern[p]) == folded(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++run;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::span<const ScpiModel> scpi_models() { return kModels; }

const ScpiModel& generic_model() { return kModels[std::size(kModels) - 1]; }

bool pattern_matches(std::string_view pattern, std::string_view text) {
  size_t from = 0;
  while (true) {
    const size_t bar = pattern.find('|', from);
    const std::string_view alternative =
        pattern.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
    if (glob_matches(alternative, text)) return true;
    if (bar == std::string_view::npos) return false;
    from = bar + 1;
  }
}

const ScpiModel& match_model(const Identity& identity) {
  for (const ScpiModel& model : kModels) {
    if (model.generic) continue;
    if (pattern_matches(model.maker_pattern, identity.maker) &&
        pattern_matches(model.model_pattern, identity.model)) {
      return model;
    }
  }
  return generic_model();
}

const ScpiModel* find_model(std::string_view name) {
  for (const ScpiModel& model : kModels) {
    if (model.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), model.name.begin(),
                   [](char a, char b) { return folded(a) == folded(b); })) {
      return &model;
    }
  }
  return nullptr;
}

}  // namespace dialwise::scpi
