// The live view's lines as the rows of a terminal of a given width: a line longer than the
// width wraps at its last space that fits (a word wider than the terminal is cut), so that the
// view takes exactly as many rows as it is counted to take and redraws in place.
#pragma once

#include <string>
#include <vector>

// `lines` (UTF-8, control characters already escaped) as rows of at most `columns` characters.
std::vector<std::string> TerminalRows(const std::vector<std::string>& lines, int columns);
