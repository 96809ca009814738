#pragma once

namespace fernhollow {

// The cores this process may run on: fewer than the machine has under taskset or a container's
// cpuset, where std::thread::hardware_concurrency() still counts every online core.
unsigned usableCores();

}  // namespace fernhollow
