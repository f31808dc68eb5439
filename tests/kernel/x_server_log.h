// What the guest's X server says in its log (TREVANI_XORG_LOG) about the glove's virtual mouse.
#pragma once

namespace kernel_test {

// How many times the server has taken up the virtual mouse so far (once for each program that
// made one).
int VirtualMouseAdds();
// Waits until it has been taken up more than `before` times in all; false after `timeoutMs`.
bool AwaitVirtualMouseAdded(int before, int timeoutMs);
// The same for the device named `name`.
int DeviceAdds(const char* name);
bool AwaitDeviceAdded(const char* name, int before, int timeoutMs);

}  // namespace kernel_test
