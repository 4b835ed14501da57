/*
 * Registers the embedded resource bundle once per process: the function-local static initialiser
 * runs on the first call only.
 */
#include "app/app_resources.h"

#include <QtCore/qglobal.h>

static void InitialiseWzurnResources() { Q_INIT_RESOURCE(wzurn); }

namespace zurn {
void InitialiseAppResources() {
  static const bool done = (InitialiseWzurnResources(), true);
  (void)done;
}
}  // namespace zurn
