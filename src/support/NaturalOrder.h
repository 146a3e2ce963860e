#pragma once
// The ordering the system uses wherever texts are sorted for people or for
// answer values: character by character by character code, except that runs
// of digits compare by their numeric value ("a2" before "a10").

#include <string_view>

namespace quizdeck::support {

// <0, 0 or >0 as a orders before, with or after b. Digit runs of equal value
// ("007" and "7") compare equal and the comparison goes on after them.
int naturalCompare(std::string_view a, std::string_view b);

struct NaturalLess {
  bool operator()(std::string_view a, std::string_view b) const { return naturalCompare(a, b) < 0; }
};

}  // namespace quizdeck::support
