// incpack: an include file of equates into a constants library.
#pragma once

/// The whole program; returns the exit status.
int incpack_main(int argc, char** argv);
