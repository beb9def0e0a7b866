// How a run holds an ERP database for itself: a lock of the server's own on a single server,
// a row of the program's own table on a cluster node, where the server refuses its locks.
// RunClaim chooses one per connection and keeps the part both share.
#pragma once

#include "claim/ClaimCheck.h"
#include "claim/RunHolder.h"

#include <optional>

class ClaimKeeper {
public:
    virtual ~ClaimKeeper() = default;

    // Takes the database at once, never waiting for another run: nothing when taken, the
    // holder (as far as known) when another run has it. Throws DatabaseError.
    virtual std::optional<RunHolder> take() = 0;
    // Whether the claim taken is still this connection's, and if not why: the connection is
    // gone, or another run holds the database. Keeps it alive where it must be renewed.
    // Throws DatabaseError on any other failure.
    virtual ClaimCheck check() = 0;
    // Lets the database go; a connection already gone has let it go with it.
    virtual void release() = 0;
    // The run holding the database now, taking nothing; for the set-up check.
    virtual std::optional<RunHolder> currentHolder() = 0;
};
