#pragma once

#include <string_view>

// Lengths as the services write them, turned into the whole seconds of a Candidate.
namespace velmora {

// seconds rounded to the nearest whole second (halves away from zero); kUnknownLength when
// it is negative or beyond the range of int, since no page may pass for the unknown length
// and no length may overflow.
int RoundedSeconds(double seconds);

// A clock text as the Internet Archive writes a file's length: seconds ("245.32"), minutes
// and seconds ("4:05") or hours, minutes and seconds ("1:02:03"), only the last field with a
// fraction; blanks around it are ignored. kUnknownLength for any other text.
int ClockTextSeconds(std::string_view text);

}  // namespace velmora
