// The question asked before an existing output file is overwritten.
#pragma once
#include <vector>

/// What the question gave.
enum OverwriteAnswer {
  OVERWRITE_YES,         // write the file (also when nothing was asked)
  OVERWRITE_NO,          // keep the file: "NAME: kept" was said
  OVERWRITE_UNREADABLE,  // keep the file: the answer could not be read, and the message said why
};

/// True when confirm_overwrite asks about `path`: it names an existing file
/// ("-" never does).
bool overwrite_asks(const char* path);

/// Whether writing to `path` may go ahead: yes without a question unless
/// overwrite_asks, else the answer on standard input. The answer is one line:
/// yes when its first character that is not blank is 'y' or 'Y'; anything
/// else, an empty line and the end of standard input included, is no. The
/// whole line is read, so that nothing of it answers a later question. A
/// failed read is no answer: it is reported with its reason.
OverwriteAnswer confirm_overwrite(const char* path);

/// False, after a message, when confirm_overwrite would ask about `path` while
/// standard input ("-") is one of `inputs`: the answer would be read from the
/// source, or typed after it and lost with it, so the question is decided
/// before anything is read (-F replaces, -o names another file).
bool overwrite_answerable(const char* path, const std::vector<const char*>& inputs);
