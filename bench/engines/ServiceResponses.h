#pragma once

#include <cstddef>
#include <string>

// Synthetic answers of the services the service readers read, of an exact size in bytes.
namespace velmora::bench {

enum class Service { Openverse, Jamendo, ArchiveSearch, ArchiveItem, Links };

const char* ServiceName(Service service);

// An answer of the service's documented shape holding as many results (tracks, docs, files,
// table rows) as fit in size bytes, padded with blanks and line feeds to exactly size. The
// JSON answers carry the services' other fields, so the parser reads what a real answer
// makes it read. The links page has kMaxCandidatesPerPage audio links spread evenly among
// links to other pages, so the reader walks and resolves the whole page whatever its size.
std::string ServiceResponse(Service service, std::size_t size);

}  // namespace velmora::bench
