// What the sessions on a test's database are doing, as the server's process list shows it:
// waits with a deadline, for tests that must see the server reach a state before they go on.
#pragma once

#include "ErpTestDatabase.h"

// Whether a session on the test's database came to wait for a table lock (TableLock) within
// two minutes.
bool waitsForTableLock(ErpTestDatabase& db);
// Whether, within a minute, no statement on the test's database runs on the server any more
// (one the client gave up on may still be sleeping there).
bool serverIsIdle(ErpTestDatabase& db);
