// GoogleTest inside a running wxWidgets application: the program's own application object, so
// an error that leaves a handler is reported exactly as in the program.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "app/linux/mfc_tockwell_app.h"

namespace {

constexpr int kSkipped = 77;

void FailOnAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str().data(), line)
      << function << ": " << condition << " " << message.utf8_string();
}

bool OnlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool only_listing = OnlyListing(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (only_listing) {
    return RUN_ALL_TESTS();
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::puts("No display: run under tests/support/session.sh");
    return kSkipped;
  }
  // The tests listen to nothing; a real device would only make them depend on one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Nor on the accessibility bridge, whose strings GTK keeps for good: their stacks end in
  // GLib's allocator, which has no frame pointers, so no suppression could name them alone.
  setenv("NO_AT_BRIDGE", "1", 0);
  wxApp::SetInstance(new tockwell::CMFCTockwellApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::puts("wxWidgets could not start");
    return 1;
  }
  wxSetAssertHandler(FailOnAssertion);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
