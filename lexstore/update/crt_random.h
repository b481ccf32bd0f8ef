#pragma once

#include <cstdint>

namespace lexstore {

// The Windows C runtime's rand: a linear congruential generator whose draws
// run from 0 to 32767. Both builds use it, so a seed gives the same draws
// everywhere.
class CrtRandom {
public:
    explicit CrtRandom(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }

private:
    uint32_t m_state;
};

}  // namespace lexstore
