// The marker lines of the text srcunpack prints, which srcpack reads back.
#pragma once

/// A section heading: this, the section's name, the separator, "DISABLED_"
/// for a disabled section, and the kind's name.
constexpr char PRINTED_SECTION_START[] = ";#SECTION \"";
constexpr char PRINTED_SECTION_SEPARATOR[] = "\", ";
constexpr char PRINTED_DISABLED[] = "DISABLED_";
/// Section kind names, in the order of SectionKind.
inline constexpr const char* PRINTED_SECTION_KINDS[4] = {"HEADER", "CODE", "DATA", "FOOTER"};
/// An import line: this, then the variable reference.
constexpr char PRINTED_IMPORT_START[] = ";#IMPORT ";
/// The line before the constants of a library.
constexpr char PRINTED_CONSTANTS[] = ";#CONSTANTS";
/// The line before each variable when one text holds several, or one whose
/// name is not the one its file name gives: this, then the name in quotes.
constexpr char PRINTED_VARIABLE_START[] = ";#VARIABLE ";
