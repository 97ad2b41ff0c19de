// The question asked before an existing output file is overwritten.
#pragma once

/// True when writing to `path` may go ahead: "-", a path that cannot be opened
/// for reading, or a 'y'/'Y' answer on standard input. 'n'/'N', or standard
/// input ending before an answer, gives false.
bool confirm_overwrite(const char* path);

/// Open /dev/null on each standard stream (descriptors 0-2) that is closed, so
/// that no file opened later takes its descriptor: the prompt would read its
/// answer from that file, and diagnostics would be written into it. Called
/// first by each program.
void guard_standard_streams();
