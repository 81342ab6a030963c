#include "dorsk/platform/languages.h"

#include <algorithm>

#include "dorsk/base/environment.h"
#include "dorsk/base/text.h"

namespace dorsk::platform {

std::vector<std::string> preferred_languages() {
  std::vector<std::string> tags;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string locales = env_var(variable).value_or("");
    for (std::string_view locale : split(locales, ':')) {
      // A locale reads like "ru_RU.UTF-8@modifier".
      std::string tag = replace_all(locale.substr(0, locale.find_first_of(".@")), "_", "-");
      const bool names_a_language = !tag.empty() && tag != "C" && tag != "POSIX";
      if (names_a_language && std::ranges::count(tags, tag) == 0) tags.push_back(std::move(tag));
    }
  }
  return tags;
}

}  // namespace dorsk::platform
