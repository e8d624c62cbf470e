/*
 * Passes batch bytes to TextAsUtf8, which does the whole conversion.
 */
#include "app/BatchText.h"

#include "ui/CodePage.h"

namespace velmora {

std::string BatchTextAsUtf8(std::string_view bytes) {
  return TextAsUtf8(bytes);
}

}  // namespace velmora
