// Texts of the program: strings of the resource library by number, their
// "%s" arguments, letter-case-free comparison, and the line breaks that
// stored texts (CR LF) and the toolkit's controls (LF) use.
#pragma once
#include <initializer_list>
#include <string>

std::string LoadResString(unsigned id);
// Fills each "%s" in turn with the next argument ("%%" is one '%'); the
// arguments are never read as formats.
std::string FormatText(const std::string& format, std::initializer_list<std::string> arguments);
std::string FormatString(unsigned id, std::initializer_list<std::string> arguments);
// ASCII letter case ignored, as the registry compares names.
bool EqualNoCase(const std::string& a, const std::string& b);
std::string ToLower(std::string text);
std::string CrLfToLf(const std::string& text);
std::string LfToCrLf(const std::string& text);
