// The version text of the reading page. Kept alone in this file: a test program that
// defines page_version_text() itself never pulls this file in, so it can run the page
// builder with a version of its choosing.
#include "core/identity.h"
#include "web/reading_page.h"

namespace dialwise {

std::string page_version_text() { return GETVERSION(); }

}  // namespace dialwise
