#include "setup/autostart.h"

bool AutostartNames(const AutostartEntry& entry, const DataGlove& glove) {
  if (!entry.gloveId || *entry.gloveId != glove.id) return false;
  return !entry.gloveLabel || *entry.gloveLabel == glove.label;
}
