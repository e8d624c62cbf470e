#include "resources/Resources.h"

#include <QtGlobal>

#include "resources/Strings.h"

static void InitVelmoraResources() {
  Q_INIT_RESOURCE(velmora);
}

namespace velmora {

// Registering the same resource data again is harmless (Qt keeps one copy), so no
// once-only flag is kept.
void EnsureResources() {
  InitVelmoraResources();
}

QIcon AppIcon() {
  EnsureResources();
  return QIcon(QString::fromLatin1(strings::kIconPath));
}

}  // namespace velmora
