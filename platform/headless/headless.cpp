/*
 * Runs one engine frame per call at the fixed delta and counts it.
 */
#include "platform/headless/headless.h"

namespace Platform {

void Headless::Step() {
    runner_.Frame(dt_);
    ++frames_;
}

}  // namespace Platform
