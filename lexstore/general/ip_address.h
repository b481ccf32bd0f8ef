// Queries of IP-address dictionaries: dotted quads and host names turned
// into addresses, the range that holds an address, and the entry text that
// shows the address asked about.
#pragma once

#include "service/result_codes.h"

#include <cstdint>
#include <string>

namespace lexstore {

// "a.b.c.d" in the manner of the C library's unsigned conversion of each
// part: leading spaces skipped, an empty part is 0, a part above 255 fails.
bool ParseDottedQuad(const std::string& text, uint32_t* address);

// 0: a host name (a trailing dot after a first and only label is removed
// from text); 1: a single word, not a host name; -1, -2, -3: malformed.
int ValidateHostName(std::string* text);

// A valid host name resolved by the system; false otherwise.
bool ResolveHostName(std::string text, uint32_t* address);

// The range of a range block (size bytes) holding address: its index and
// start. LEX_E_NOTFOUND below the first start.
LexResult FindRange(const uint8_t* block, uint32_t size, uint32_t address, uint32_t* index,
                    uint32_t* start);

// Writes address into the word and base-form elements of the UTF-16LE entry
// text in buffer (size bytes, the text's terminator within it).
LexResult PatchEntryText(uint32_t address, uint32_t size, uint8_t* buffer);

}  // namespace lexstore
