#pragma once

#include <string>

#include "Catalogue.h"
#include "RequestTarget.h"

namespace velmora::catalogue {

// What the server answers to one request, before any fault option changes it.
struct Reply {
  int status = 200;
  std::string contentType;
  std::string text;            // the body, unless song is set
  const Song* song = nullptr;  // the body is this song's MP3 stream
  std::string location;        // the target of a redirect
};

// The three engines' hosts answer their URL forms from the catalogue (page 1 holds every
// hit, later pages none), the file host serves the songs' files; other hosts get a 502.
Reply AnswerRequest(const Catalogue& catalogue, const RequestTarget& target);

}  // namespace velmora::catalogue
