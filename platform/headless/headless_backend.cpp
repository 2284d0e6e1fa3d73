/*
 * Measures real seconds from the backend's construction on the steady clock.
 */
#include "platform/headless/headless_backend.h"

namespace Platform {

double HeadlessBackend::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace Platform
