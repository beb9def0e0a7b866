// The walks' observer when nobody watches their decisions.
#include "rules/WalkObserver.h"

WalkObserver& WalkObserver::none() {
    static WalkObserver nobody;
    return nobody;
}
