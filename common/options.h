// Command-line option matcher of srcpack and srcunpack.
#pragma once

/// Try to match argv[*index] against one option (short letter 0: none; long
/// name null: none; value_out null: the option takes no value). A value taken
/// from the next argument advances *index onto it and sets that argv slot to
/// null. A missing value prints "%s: %s: requires an argument" and exits 1.
bool match_option(int argc, char** argv, int* index, char short_letter,
                  const char* long_name, const char** value_out);
