// fontconfig's answer to "which file is the monospace font here?".
#include "screen/x11/system_fonts.h"

#include <fontconfig/fontconfig.h>

namespace dialwise {

// Parses the pattern, applies the configuration's substitutions and then the defaults, which
// matching expects to be done beforehand, and returns the best match's file; each failure gives an
// empty string.
std::string fontconfig_match_file(const std::string& pattern) {
  if (!FcInit()) return {};
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) return {};
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    // The path belongs to the match, so it is copied before the pattern is destroyed.
    file = reinterpret_cast<const char*>(path);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(wanted);
  return file;
}

}  // namespace dialwise
