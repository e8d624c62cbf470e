#pragma once

#include <string>
#include <string_view>

// How a text from a stranger (a page, a list, a user's file) is written where a line of its
// own or a control byte would do harm: a field of the batch mode's output, a text quoted in a
// message on standard error. Pure functions, any thread.
namespace velmora {

// A field of the batch output with its backslashes, TABs, CRs and LFs written as \\, \t,
// \r and \n, and every other byte below 0x20 and 0x7F as \xHH (two upper-case hex digits),
// so that text from a page or a list can neither add fields nor lines, nor send control
// bytes to whoever reads the output.
std::string EscapeBatchField(std::string_view field);
// The same, appended to out (a line being built, whose room is reused line after line).
void AppendEscapedBatchField(std::string& out, std::string_view field);

}  // namespace velmora
