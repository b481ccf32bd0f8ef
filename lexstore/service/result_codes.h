#pragma once

#include <cstdint>

namespace lexstore {

// Results of the engine operations: 0 for success or one of these codes.
using LexResult = uint32_t;
constexpr LexResult LEX_OK = 0;
constexpr LexResult LEX_E_NOTFOUND = 0x800A0001;
constexpr LexResult LEX_E_BADINDEX = 0x800A0002;
constexpr LexResult LEX_E_BUFFERTOOSMALL = 0x800A0003;
constexpr LexResult LEX_E_OUTOFMEMORY = 0x800A0004;
constexpr LexResult LEX_E_INVALIDFILE = 0x800A0005;
constexpr LexResult LEX_E_IO = 0x800A0006;
constexpr LexResult LEX_E_DUPLICATE = 0x800A0007;
constexpr LexResult LEX_E_INVALIDARG = 0x800A0008;
constexpr LexResult LEX_E_BADCODEC = 0x800A0009;
constexpr LexResult LEX_E_CONFLICT = 0x800A000B;
constexpr LexResult LEX_E_NOTSUPPORTED = 0x800A000C;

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
