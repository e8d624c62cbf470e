#include "engines/ServiceLengths.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engines/PageParsers.h"

namespace velmora {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Digits with at most one "." among them, a digit first: no sign, exponent, "inf" or "nan",
// which from_chars would take.
bool IsDecimal(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return AllDigits(text);
  const std::string_view fraction = text.substr(dot + 1);
  return AllDigits(text.substr(0, dot)) && (fraction.empty() || AllDigits(fraction));
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The field's digits as a number; a field too long for a double's range reads as infinity,
// which RoundedSeconds refuses.
double DecimalValue(std::string_view field) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) return INFINITY;
  return end == field.data() + field.size() ? value : NAN;
}

}  // namespace

int RoundedSeconds(double seconds) {
  if (!(seconds >= 0)) return kUnknownLength;
  const double rounded = std::round(seconds);
  if (!(rounded <= static_cast<double>(INT_MAX))) return kUnknownLength;
  return static_cast<int>(rounded);
}

int ClockTextSeconds(std::string_view text) {
  text = TrimBlanks(text);
  double total = 0;
  int fields = 0;
  for (;;) {
    const std::size_t colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    const bool last = colon == std::string_view::npos;
    if (++fields > 3 || !(last ? IsDecimal(field) : AllDigits(field))) return kUnknownLength;
    total = total * 60 + DecimalValue(field);
    if (last) break;
    text.remove_prefix(colon + 1);
  }
  return RoundedSeconds(total);
}

}  // namespace velmora
