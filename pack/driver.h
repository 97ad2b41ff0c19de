// srcpack's input loop: reading each input into its variables, and writing them.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

struct PackContext;

struct VariableMarker;

/// What srcpack does at a `;#VARIABLE "NAME"` marker of srcunpack's text:
/// given the variable so far (`fresh` when no line went into it yet), return
/// the context that the lines after the marker go into, a new variable of that
/// name (and archive flag) or the same one renamed; null refuses the marker
/// after a message, and it is read as an ordinary line.
using VariableStart = std::function<PackContext*(PackContext* current, const VariableMarker& marker, bool fresh)>;

/// How reading an input ended.
enum ReadOutcome {
  READ_COMPLETE,    // every line was read
  READ_FAILED,      // a read error, or a calculator variable file given as source (after the message)
  READ_TOO_LARGE,   // stopped after the line past which the current variable cannot fit its file
  READ_PAST_LIMIT,  // stopped at a line past PACK_LINE_LIMIT, or lines with new names past PACK_NAME_BUDGET
};

/// Translate every line of `stream` into `context`, as srcunpack's text when its
/// first line that is not blank is a section heading. In text whose first line
/// that is not blank is a heading or a variable marker, each marker goes to
/// `start` (none: markers are ordinary lines), and the text after it is read
/// as a file of its own would be. `named_by_file` is called before anything is
/// read into the input's own variable, unless its first line is a marker
/// (which names the variable instead). A line that begins as a marker but is
/// none is reported where a marker would be read, and read as a comment.
ReadOutcome srcpack_translate_stream(PackContext* context, std::FILE* stream, unsigned flags,
                                     const VariableStart& start = nullptr,
                                     const std::function<void()>& named_by_file = nullptr);

/// The whole program; returns the exit status.
int srcpack_main(int argc, char** argv);
