#pragma once
// The marketplace's consent page in an embedded Qt WebEngine view: a target
// of its own (orv_webconsent, CMake option ORV_WEBENGINE), so the rest of the
// program builds and tests without the web engine.
class QWidget;

namespace WebConsent {
// Before the application object exists: the web engine wants shared OpenGL
// contexts, and cannot start its own sandbox for the root user, so for root
// it runs without it (QTWEBENGINE_DISABLE_SANDBOX=1, logged).
void prepareProcess();
// Makes the account-connection window show the consent page in a web view.
void install();
}  // namespace WebConsent
