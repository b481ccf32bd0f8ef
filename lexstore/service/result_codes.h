#pragma once

#include "lexstore.h"

#include <cstdint>

namespace lexstore {

// Results of the engine operations: LEX_OK or one of the LEX_E_* codes of
// the public header.
using LexResult = uint32_t;

// How the key Find reports relates to the probe.
enum MatchCode : uint32_t {
    MatchExact = 0,
    MatchIgnoringCase = 1,
    MatchNearest = 2,
};

// Access values of Open: the generic read right asks for read-only use; the
// updatable engine looks for the generic write right.
constexpr uint32_t ACCESS_READ = 0x80000000;
constexpr uint32_t ACCESS_WRITE = 0x40000000;

}  // namespace lexstore
