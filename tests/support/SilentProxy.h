#pragma once

#include <chrono>
#include <memory>

#include "support/LoopbackProxy.h"
#include "support/ScopedEnv.h"

namespace velmora::testing {

// A proxy on loopback that holds every request until the test ends, and is the process's
// http_proxy (no_proxy cleared) meanwhile: downloads started against it stay connecting and
// report nothing, so a test sets their rows' states by the reports it posts itself.
class SilentProxy {
 public:
  SilentProxy()
      : proxy_(std::make_unique<LoopbackProxy>(
            [this](const httplib::Request&, httplib::Response& response) {
              proxy_->WaitUnlessStopping(std::chrono::seconds(60));
              response.status = 503;
            })),
        proxyEnv_("http_proxy", proxy_->Url()),
        noProxy_("no_proxy", std::nullopt),
        noProxyUpper_("NO_PROXY", std::nullopt) {}

 private:
  std::unique_ptr<LoopbackProxy> proxy_;
  ScopedEnv proxyEnv_, noProxy_, noProxyUpper_;
};

}  // namespace velmora::testing
