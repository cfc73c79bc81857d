// The reading page: a black page with green text showing the date, the time and both
// meter displays. One line, no script, no refresh; built anew for every request.
#include "web/reading_page.h"

#include <string_view>

#include "base/cp437.h"
#include "base/product.h"
#include "base/time_text.h"
#include "identity/identity.h"
#include "platform/services.h"
#include "readings/reading_run.h"

namespace dialwise {
namespace {

// Replaces the first occurrence of a byte only; later ones stay raw bytes.
void replace_first(std::string& text, char byte, std::string_view entity) {
  const size_t at = text.find(byte);
  if (at != std::string::npos) text.replace(at, 1, entity);
}

}  // namespace

std::string escape_html(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    switch (byte) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += byte;
        break;
    }
  }
  return escaped;
}

std::string unit_web_form(const std::string& unit) {
  // Escape first, so the entities put in below are not escaped in turn.
  std::string web_form = escape_html(unit);
  replace_first(web_form, kOhmByte, "&#8486;");
  replace_first(web_form, kMicroByte, "&micro;");
  return web_form;
}

std::string build_reading_page(const Reading& reading, const PageFrame& in) {
  const DisplayReading& d1 = reading.primary;
  const DisplayReading& d2 = reading.secondary;
  std::string page;
  page.reserve(1400 + d1.text.size() + d2.text.size() + d1.unit.size() + d2.unit.size() +
               d1.mode.size() + d2.mode.size());
  page += "<html><head><title>";
  page += in.program_name;
  page += " ";
  page += in.version;
  page += "</title>";
  // The icon is an .ico file announced as image/png; browsers sniff it either way.
  page += "<link rel='icon' type='image/png' href='";
  page += in.site_base_address;
  page += kSiteFolder;
  page += in.program_name;
  page += ".ico' />";
  page += "<meta name='viewport' content='width=device-width, initial-scale=1'>";
  page += "<meta name='mobile-web-app-capable' content='yes'>";
  page += "<style>";
  page +=
      "body {background: #000; color:#0f0; font-family:'Arial','Verdana',sans-serif; "
      "font-size:4vh; margin:0; padding:0; text-align: center;}";
  page += "@font-face {font-family: 'myseg7'; src: url('";
  page += in.site_base_address;
  page += kSiteFolder;
  page += kWebFontFile;
  page += "');  format('truetype');}";
  page += ".val1 {font-family:serif; font-size:13vh;}";
  page += ".unit1 {font-size:8vh; color:#0f0; text-align:right; line-height: 0.5;}";
  page += ".val2 {font-family:serif; font-size:8vh;}";
  page += ".unit2 {font-size:5vh; color:#0f0; text-align:right; line-height: 0.5;}";
  page += "</style>";
  page += "</head>";
  page += "<body>";
  page += in.date;
  page += "&nbsp;&nbsp;";
  page += in.time;
  page += "<br><hr>";
  // The reading texts come from an outside device: escaped before they join the page.
  page += "<div class='val1'>";
  page += escape_html(d1.text);
  page += "</div>";
  page += "<div class='unit1'>";
  page += unit_web_form(d1.unit);
  page += " ";
  page += escape_html(d1.mode);
  page += "</div><br><hr>";
  page += "<div class='val2'>";
  page += escape_html(d2.text);
  page += "</div>";
  page += "<div class='unit2'>";
  page += unit_web_form(d2.unit);
  page += " ";
  page += escape_html(d2.mode);
  page += "</div><br><hr>";
  page += "</body></html>";
  return page;
}

std::string BUILDHTML() {
  PageFrame inputs;
  inputs.program_name = APPNAME();
  inputs.version = GETVERSION();
  inputs.site_base_address = kSiteBaseAddress;
  // Two clock readings, date first: a request at the turn of the day may show the
  // old date with the new day's time.
  inputs.date = page_date(platform::clock().local_time());
  inputs.time = time_text(platform::clock().local_time());
  return build_reading_page(reading_run().last(), inputs);
}

}  // namespace dialwise
