#include "Modules.h"

namespace quizdeck::sandbox {

void registerAllModules(SandboxContext& context) {
  registerTestHooks(context);  // first: it installs the request log and fault rules
  registerSignOn(context);
  registerGateway(context);
  registerStaticFiles(context);
  registerAppLogs(context);
  // Further modules register here, one line each.
}

}  // namespace quizdeck::sandbox
