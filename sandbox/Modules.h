#pragma once
// The route modules of the sandbox. Each adds its routes to the context's
// server; registerAllModules() calls them all, in the order listed in
// Modules.cpp. A new module: one .cpp file defining registerXxx, one
// declaration here, one line in registerAllModules().

#include "SandboxContext.h"

namespace quizdeck::sandbox {

// Request log and fault rules for every route, and /__sandbox/* hooks.
void registerTestHooks(SandboxContext& context);
// /cas/login (the sign-on form) and /external-session/40007.
void registerSignOn(SandboxContext& context);
// /external-gateway: session keys and signed service calls.
void registerGateway(SandboxContext& context);
// /maintain_notice.json, /Check/..., /papers/<id>.zip, /photos/<file>.
void registerStaticFiles(SandboxContext& context);
// /app_logs: the analytics vendor's log endpoint; /__sandbox/analytics*.
void registerAppLogs(SandboxContext& context);

void registerAllModules(SandboxContext& context);

}  // namespace quizdeck::sandbox
