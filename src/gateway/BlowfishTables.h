#pragma once
// The initial Blowfish P-array and S-boxes (the hexadecimal digits of pi).

#include <array>
#include <cstdint>

namespace quizdeck::blowfish {

extern const std::array<std::uint32_t, 18> kInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kInitialS;

}  // namespace quizdeck::blowfish
