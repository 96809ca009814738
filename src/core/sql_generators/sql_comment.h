#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Comment lines of generated SQL carry task names, user text, paths and variable values. A line
// break inside such a text would end the comment and let the rest run as SQL, and a text shaped
// like a step marker would make the task tracker cut the script in the wrong place.

// The text made safe to follow "-- ": carriage returns and line feeds become spaces, and when
// the resulting line would read as a step marker, the hyphens in front of "Step" become "_".
std::string sqlCommentText(std::string_view text);

// "-- " + sqlCommentText(text) + "\n".
std::string sqlCommentLine(std::string_view text);

// Whether a line holds the head of a step marker (a hyphen, "Step", a number and "--" with
// blanks between): every line the task tracker would read as a marker does.
bool looksLikeStepMarker(std::string_view line);

// The text with carriage returns and line feeds replaced by spaces.
std::string withoutLineBreaks(std::string_view text);

}  // namespace fernhollow
