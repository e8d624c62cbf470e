#pragma once

#include <atomic>
#include <string>

#include "engines/PageFetch.h"

namespace velmora {

// An application's credentials at a service that hands out tokens for them (the OAuth2
// client-credentials grant), as engines.json gives them. The secret is sent to the service's
// token address only and is never written anywhere else: no failure text holds it.
struct ClientCredentials {
  std::string clientId;
  std::string clientSecret;

  bool Given() const { return !clientId.empty() && !clientSecret.empty(); }
};

// Where the service whose API url names gives out tokens: the scheme, host and port of url
// with "/v1/auth_tokens/token/"; empty when url has no host.
std::string TokenUrlOf(const std::string& apiUrl);

// A token to send as "Authorization: Bearer", or why there is none.
struct BearerToken {
  std::string token;
  std::string failure;  // empty when token is set
};

// A token for credentials from tokenUrl, from any thread: the one taken before while it has
// more than a minute to live (its answer's "expires_in"), else a new one (a POST of
// grant_type=client_credentials, client_id and client_secret, form-encoded, whose JSON answer
// gives "access_token" and "expires_in"). refused names a token the service no longer
// takes: while it is the one kept, a new one is taken whatever its time (a token another
// request renewed meanwhile is given as it is). One request at a time per process takes a
// token, bounded by limits and ended by a set *stop. Tokens are kept per token address and
// client id for the process's life.
BearerToken TakeBearerToken(const ClientCredentials& credentials, const std::string& tokenUrl,
                            const std::string& refused, const FetchLimits& limits,
                            const std::atomic<bool>* stop);

}  // namespace velmora
