#include "resources/Resources.h"

#include <QtGlobal>

#include "resources/Strings.h"

static void InitVelmoraResources() {
  Q_INIT_RESOURCE(velmora);
}

namespace velmora {

void EnsureResources() {
  static const bool done = (InitVelmoraResources(), true);
  (void)done;
}

QIcon AppIcon() {
  EnsureResources();
  return QIcon(QString::fromLatin1(strings::kIconPath));
}

}  // namespace velmora
