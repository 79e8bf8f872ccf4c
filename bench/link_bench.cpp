#include "harness.hpp"

namespace bench {

void registerLink(Harness& harness) { harness.unavailable("link", "readJson / writeJson", "emulator not built yet"); }

}  // namespace bench
