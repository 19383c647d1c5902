#pragma once

// The history tests' way into text: its lines, and a line's fields.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> split_text(const std::string& text, char split)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, split);)
        parts.push_back(part);
    return parts;
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    return split_text(text, '\n');
}
