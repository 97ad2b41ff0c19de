// Variable names made from file names: what the calculator keeps of them, and
// the warning when that is not the name as written.
#pragma once
#include <string>

/// The name a variable gets on the calculator from `name`: its calculator
/// codes (ascii_to_calc), cut to the 8 characters a variable name holds.
std::string names_stored(const std::string& name);

/// Warn, on `input`, when the variable name `derived` from its file name is
/// not one the calculator shows as written: cut to 8 characters, holding
/// characters other than letters and digits, or not beginning with a letter.
/// The warning names the name used and how to choose one with -n. False
/// when there was nothing to say.
bool names_warn_derived(const char* input, const std::string& derived);
/// The same warning for a name given with -n, on `program` (the name as
/// given, which keeps its case).
bool names_warn_given(const char* program, const std::string& given);
