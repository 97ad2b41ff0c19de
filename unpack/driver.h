// srcunpack's command line, .8xv reading and printing of each packed source variable
// (for --split, into the files that unpack/split.h cuts its text into).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct VarEntry;
struct VarFileRead;

/// Print one packed source variable body (constants, sections, imports).
void unpack_print_variable(std::FILE* out, const std::uint8_t* body, long body_len);

/// True when the variable's data is a packed source variable: its size word,
/// then a body that begins with the source signature.
bool unpack_is_source_variable(const VarEntry& entry);

/// What reading one variable file gave.
enum UnpackResult { UNPACK_OK, UNPACK_NOT_8XV, UNPACK_EOF, UNPACK_READ_ERROR };
/// Read the variable file in `in` whole into *read; *found tells whether it
/// holds a packed source variable. A checksum that does not match the data is
/// reported, with `input_name`, and so is a read that failed (the system's
/// reason; UNPACK_READ_ERROR). Prints nothing else.
UnpackResult unpack_read(std::FILE* in, const char* input_name, VarFileRead* read, bool* found);
/// When a `;#VARIABLE "NAME"` line goes before a variable, so that srcpack
/// reading the text makes the same variables: before each one when the output
/// holds several, else when it is archived or its name is not `default_name`,
/// the name srcpack gives the output's file (empty for standard output: no
/// marker for the name).
struct VariableMarkers {
  bool every = false;
  std::string default_name;
};
/// Print every packed source variable of what unpack_read read.
void unpack_print(std::FILE* out, const VarFileRead& read, const VariableMarkers& markers = VariableMarkers());
/// The whole program; returns the exit status.
int srcunpack_main(int argc, char** argv);
