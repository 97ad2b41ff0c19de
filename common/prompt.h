// The question asked before an existing output file is overwritten.
#pragma once

/// True when writing to `path` may go ahead: "-", a path that cannot be opened
/// for reading, or a 'y'/'Y' answer on standard input. 'n'/'N', or standard
/// input ending before an answer, gives false.
bool confirm_overwrite(const char* path);
