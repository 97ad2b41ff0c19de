// The exit statuses of the three programs, named after what they mean.
#pragma once

enum ExitStatus : int {
  STATUS_DONE = 0,          // done; also after a declined overwrite and lines kept as comments
  STATUS_USAGE_ERROR = 1,   // the command line is wrong: nothing was read
  STATUS_INPUT_ERROR = 2,   // an input cannot be opened or read, or is not what the program reads
  STATUS_LINE_ERROR = 3,    // incpack: a line could not be read, or no line defines a constant;
                            // srcpack --strict: a line gave an error (its statement kept as a comment)
  STATUS_OUTPUT_ERROR = 4,  // an output cannot be written (too large, or a write error)
};
