#pragma once

#include <QIcon>

namespace velmora {

// Registers the compiled-in resources (they live in a static library, so nothing would pull
// them in otherwise); safe to call more than once.
void EnsureResources();

// Icon 128, the application icon.
QIcon AppIcon();

}  // namespace velmora
