// How the process's allocator keeps memory it is given back.
#pragma once

namespace platform {

// Called first thing in main, before anything large is allocated.
void tune_allocator();

}  // namespace platform
