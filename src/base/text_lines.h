#pragma once

#include <string>
#include <vector>

// The lines of `text`, as the state files and the journal are read: each
// without its "\n", and without a "\r" before it, so a file edited on
// Windows reads the same. A last line with no line end is a line too; a
// caller that must tell a cut last line asks whether `text` ends in "\n".
std::vector<std::string> text_lines(const std::string& text);
