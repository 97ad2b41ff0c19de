/*
 * Converts a name to the form the calculator stores and judges that stored form, so both public
 * warnings share one helper and differ only in whether the input or the program heads the message.
 */
#include "common/names.h"

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "common/files.h"
#include "common/varfile.h"

// The conversion comes before the cut, so the limit counts calculator codes, not bytes of `name`.
std::string names_stored(const std::string& name) {
  return ascii_to_calc(name).substr(0, VARFILE_ENTRY_NAME_SIZE);
}

// The warning of names_warn_derived and names_warn_given, on `where`.
static bool names_warn(const char* where, const std::string& derived) {
  std::string stored = names_stored(derived);
  // Each reason opens with a comma because it follows the closing quote of the name in the
  // message.
  std::string reasons;
  if (derived.size() > stored.size()) {
    reasons += ", cut from '" + display_name(derived.c_str()) + "' to " + std::to_string(VARFILE_ENTRY_NAME_SIZE) +
               " characters";
  }
  bool other = false;
  for (char c : stored) other = other || !ctype_is_letter_or_digit(c);
  if (other) reasons += ", with characters other than letters and digits";
  // The test for an empty name comes first, so a name with no characters gives no reason here.
  if (!stored.empty() && !ctype_is_letter(stored[0])) reasons += ", not beginning with a letter";
  if (reasons.empty()) return false;
  warning_in(where, "the variable is named '%s'%s; choose another name with -n NAME",
             display_name(calc_to_ascii(stored).c_str()).c_str(), reasons.c_str());
  return true;
}

bool names_warn_derived(const char* input, const std::string& derived) {
  return names_warn(input_display_name(input).c_str(), derived);
}

bool names_warn_given(const char* program, const std::string& given) { return names_warn(program, given); }
