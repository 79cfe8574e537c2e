#include "mfc_tockwell_app.h"

wxIMPLEMENT_APP_NO_MAIN(tockwell::CMFCTockwellApp);

int main(int argc, char** argv) {
  auto* app = new tockwell::CMFCTockwellApp;
  app->ClaimSingleInstance();
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
