// The question asked before an existing output file is overwritten.
#pragma once

/// True when writing to `path` may go ahead: "-", a path that cannot be opened
/// for reading, or a yes on standard input. The answer is one line: yes when
/// its first character that is not blank is 'y' or 'Y'; anything else, an
/// empty line and the end of standard input included, is no. The whole line
/// is read, so that nothing of it answers a later question.
bool confirm_overwrite(const char* path);
