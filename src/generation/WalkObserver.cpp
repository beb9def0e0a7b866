// The walks' observer when nobody watches their decisions.
#include "WalkObserver.h"

WalkObserver& WalkObserver::none() {
    static WalkObserver nobody;
    return nobody;
}
