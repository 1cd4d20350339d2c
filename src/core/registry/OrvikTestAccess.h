#pragma once

// Test fixtures only: forgets every subscribed system (their side tables go
// back to the allocator that made them), the allocator, the init flag and the
// key counter, so each test starts from a registry as the program boots it.

namespace Orvik::System {

void ResetForTests();

}  // namespace Orvik::System
