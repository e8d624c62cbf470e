#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueRoutes.h"
#include "RequestTarget.h"

namespace velmora::catalogue {

// The hosts of the open audio services' formats (an audio search, a library's search and item
// metadata, a track search, a web page of links), which the engine file of the demo points at.
std::vector<std::string> ServiceHosts();

// The answer of the service at the target's host; nothing when the host is not one of them.
std::optional<Reply> AnswerServiceRequest(const Catalogue& catalogue, const RequestTarget& target);

// The services' hosts and the paths each serves, as the usage text lists them.
std::string ServiceUsage();

}  // namespace velmora::catalogue
