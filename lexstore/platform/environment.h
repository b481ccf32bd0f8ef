// What an engine reaches the operating system through: its files and its
// clock, given to it when it is made. The system's are the default; tests
// give doubles that fail or lose writes, count reads, or move time by hand.
//
// Lifetime: an engine, and every File opened with an environment, keeps
// references to the file system and the clock, so both must outlive them.
// Threading: an engine calls its environment only from the thread that is
// calling the engine. The system's file system and clock hold no state and
// serve any number of engines on any threads; a double shared by engines
// that run on several threads must guard its own state.
#pragma once

#include "platform/file_system.h"

#include <cstdint>

namespace lexstore::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed point; wraps around every 49.7 days.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The operating system's clock.
Clock& SystemClock();

struct Environment {
    FileSystem& files = SystemFiles();
    Clock& clock = SystemClock();
};

}  // namespace lexstore::platform
