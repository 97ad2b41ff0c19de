// srcpack's command line, input loop and completion of each variable.
#pragma once

/// The whole program; returns the exit status.
int srcpack_main(int argc, char** argv);
