// Tokens of the client-credentials grant, from a real token endpoint on loopback.
#include "engines/ServiceToken.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/CurlEnvironment.h"
#include "support/ScopedEnv.h"

namespace velmora {
namespace {

using velmora::testing::ScopedEnv;

// A token endpoint at /v1/auth_tokens/token/ that gives "token-N" for the credentials it
// knows, each said to last `lifetime` seconds, and records every form it was sent.
class TokenEndpoint {
 public:
  TokenEndpoint(std::string clientId, std::string secret, int lifetime)
      : clientId_(std::move(clientId)), secret_(std::move(secret)), lifetime_(lifetime) {
    server_.Post("/v1/auth_tokens/token/", [this](const httplib::Request& request,
                                                  httplib::Response& response) {
      std::lock_guard lock(mutex_);
      forms_.push_back(request.body);
      if (request.get_param_value("grant_type") != "client_credentials" ||
          request.get_param_value("client_id") != clientId_ ||
          request.get_param_value("client_secret") != secret_) {
        response.status = 401;
        response.set_content(R"({"error": "invalid_client", "secret": ")" + secret_ + "\"}",
                             "application/json");
        return;
      }
      response.set_content(R"({"access_token": "token-)" + std::to_string(forms_.size()) +
                               R"(", "scope": "read write groups", "expires_in": )" +
                               std::to_string(lifetime_) + R"(, "token_type": "Bearer"})",
                           "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound already: requests wait in the backlog until the thread listens.
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
  }
  ~TokenEndpoint() {
    // stop() only acts once the listening loop runs.
    while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }

  std::string TokenUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1/auth_tokens/token/";
  }
  std::vector<std::string> Forms() const {
    std::lock_guard lock(mutex_);
    return forms_;
  }

 private:
  std::string clientId_;
  std::string secret_;
  int lifetime_;
  mutable std::mutex mutex_;
  std::vector<std::string> forms_;
  httplib::Server server_;
  int port_ = 0;
  std::atomic<bool> listenEnded_{false};
  std::thread thread_;
};

// The endpoint is reached directly, as a service's own host is without a proxy.
class ServiceTokenTest : public ::testing::Test {
 protected:
  ScopedEnv noProxy_{"http_proxy", std::nullopt};
  ScopedEnv noHttpsProxy_{"https_proxy", std::nullopt};
  ScopedEnv noAllProxy_{"all_proxy", std::nullopt};
};

BearerToken Take(const ClientCredentials& credentials, const TokenEndpoint& endpoint,
                 const std::string& refused = {}) {
  return TakeBearerToken(credentials, endpoint.TokenUrl(), refused, FetchLimits{}, nullptr);
}

TEST_F(ServiceTokenTest, TheGrantIsAFormOfTheCredentialsAndItsTokenIsKeptWhileItLives) {
  TokenEndpoint endpoint("app one", "s3cr&t", 36000);
  const ClientCredentials credentials{"app one", "s3cr&t"};
  EXPECT_EQ(Take(credentials, endpoint).token, "token-1");
  EXPECT_EQ(Take(credentials, endpoint).token, "token-1") << "kept, not asked again";
  EXPECT_EQ(endpoint.Forms(),
            std::vector<std::string>{"grant_type=client_credentials&client_id=app%20one"
                                     "&client_secret=s3cr%26t"});
}

// A token that ends within the minute is renewed before it is sent, every time.
TEST_F(ServiceTokenTest, ATokenAboutToExpireIsRenewed) {
  TokenEndpoint endpoint("app-short", "secret", 30);
  const ClientCredentials credentials{"app-short", "secret"};
  EXPECT_EQ(Take(credentials, endpoint).token, "token-1");
  EXPECT_EQ(Take(credentials, endpoint).token, "token-2");
  EXPECT_EQ(endpoint.Forms().size(), 2u);
}

// A refused token is renewed once: a request that finds it refused after another renewed it
// is given the new one.
TEST_F(ServiceTokenTest, ARefusedTokenIsRenewedOnce) {
  TokenEndpoint endpoint("app-refused", "secret", 36000);
  const ClientCredentials credentials{"app-refused", "secret"};
  EXPECT_EQ(Take(credentials, endpoint).token, "token-1");
  EXPECT_EQ(Take(credentials, endpoint, "token-1").token, "token-2");
  EXPECT_EQ(Take(credentials, endpoint, "token-1").token, "token-2");
  EXPECT_EQ(endpoint.Forms().size(), 2u);
}

TEST_F(ServiceTokenTest, RefusedCredentialsAreAFailureThatNeverHoldsTheSecret) {
  TokenEndpoint endpoint("app-wrong", "right-secret", 36000);
  const BearerToken token = Take({"app-wrong", "wrong-secret"}, endpoint);
  EXPECT_EQ(token.token, "");
  EXPECT_EQ(token.failure, "the token request was answered HTTP 401 Unauthorized");
}

TEST(TokenUrlOfTest, IsTheServicesOwnOriginWithTheTokenPath) {
  const struct {
    const char* apiUrl;
    const char* tokenUrl;
  } cases[] = {
      {"https://api.openverse.org/v1/audio/?q={query}&page_size=20",
       "https://api.openverse.org/v1/auth_tokens/token/"},
      {"http://openverse.example:8080/v1/audio/?q=x#top",
       "http://openverse.example:8080/v1/auth_tokens/token/"},
      {"no address", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenUrlOf(c.apiUrl), c.tokenUrl) << c.apiUrl;
}

}  // namespace
}  // namespace velmora
