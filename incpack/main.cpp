#include "incpack/incpack.h"

int main(int argc, char** argv) { return incpack_main(argc, argv); }
