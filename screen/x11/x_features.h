// What the X connection may use; the program uses all it can, tests and benchmarks
// turn features off to see the other way work.
#pragma once

namespace dialwise {

struct XFeatures {
  bool shared_memory = true;   // MIT-SHM, when the server offers it and shares our memory
  bool server_scaling = true;  // RENDER's bilinear filter, when the server offers it
};

}  // namespace dialwise
