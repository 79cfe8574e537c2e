#include "platform/system/task_scheduler.h"

#include <objbase.h>
#include <oleauto.h>
#include <sddl.h>
#include <taskschd.h>
#include <wrl/client.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace tockwell {
namespace {

using Microsoft::WRL::ComPtr;

struct StringFreer {
  void operator()(BSTR text) const noexcept { ::SysFreeString(text); }
};
using BasicString = std::unique_ptr<OLECHAR, StringFreer>;

BasicString MakeString(const std::wstring& text) {
  return BasicString(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

struct LocalFreer {
  void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// This thread's apartment: the multi-threaded one, where the wake timer's thread already is, for
// a thread that has none yet; a thread already in a single-threaded one (the uninstaller's main
// thread) stays there, and COM serves it as it is.
class ComUse {
 public:
  ComUse() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComUse() {
    if (SUCCEEDED(result_)) {
      ::CoUninitialize();
    }
  }
  ComUse(const ComUse&) = delete;
  ComUse& operator=(const ComUse&) = delete;

  // Success once COM serves this thread, in whichever apartment.
  HRESULT result() const { return result_ == RPC_E_CHANGED_MODE ? S_OK : result_; }

 private:
  HRESULT result_;
};

// The root folder of the user's Task Scheduler library, and the service it came from.
struct RootFolder {
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> folder;
};

SchedulerAnswer OpenRootFolder(RootFolder& root) {
  HRESULT result = ::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&root.service));
  if (SUCCEEDED(result)) {
    VARIANT none;
    ::VariantInit(&none);
    result = root.service->Connect(none, none, none, none);
  }
  if (SUCCEEDED(result)) {
    const BasicString path = MakeString(L"\\");
    result = path ? root.service->GetFolder(path.get(), &root.folder) : E_OUTOFMEMORY;
  }
  return {.result = result, .reached = SUCCEEDED(result)};
}

// Runs one call on the user's root folder, inside this thread's apartment.
template <typename Call>
SchedulerAnswer OnRootFolder(Call call) {
  const ComUse com;
  if (FAILED(com.result())) {
    return {.result = com.result(), .reached = false};
  }
  RootFolder root;
  if (const SchedulerAnswer opened = OpenRootFolder(root); FAILED(opened.result)) {
    return opened;
  }
  return {.result = call(*root.folder.Get())};
}

}  // namespace

SchedulerAnswer RegisterTask(const std::wstring& name, const std::wstring& xml) {
  return OnRootFolder([&](ITaskFolder& folder) {
    const BasicString task_name = MakeString(name);
    const BasicString definition = MakeString(xml);
    if (!task_name || !definition) {
      return E_OUTOFMEMORY;
    }
    VARIANT none;
    ::VariantInit(&none);
    // The current user, with no password: the task runs only in that user's logged-on session.
    ComPtr<IRegisteredTask> task;
    return folder.RegisterTask(task_name.get(), definition.get(), TASK_CREATE_OR_UPDATE, none, none,
                               TASK_LOGON_INTERACTIVE_TOKEN, none, &task);
  });
}

SchedulerAnswer DeleteTask(const std::wstring& name) {
  return OnRootFolder([&](ITaskFolder& folder) {
    const BasicString task_name = MakeString(name);
    return task_name ? folder.DeleteTask(task_name.get(), 0) : E_OUTOFMEMORY;
  });
}

DWORD WakeTimerAnswer() {
  const Handle timer(::CreateWaitableTimerW(nullptr, TRUE, nullptr));
  if (!timer) {
    return ::GetLastError();
  }
  // A year ahead, relative, and cancelled before anything could come of it.
  LARGE_INTEGER due{};
  due.QuadPart = -365LL * 24 * 3600 * 10000000LL;
  ::SetLastError(ERROR_SUCCESS);
  // Set or not, the last error holds the answer.
  ::SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, TRUE);
  const DWORD answer = ::GetLastError();
  ::CancelWaitableTimer(timer.get());
  return answer;
}

std::wstring CurrentUserSid() {
  HANDLE raw_token = nullptr;
  const BOOL opened = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token);
  const Handle token(raw_token);
  if (!opened || !token) {
    return {};
  }
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
    return {};
  }
  wchar_t* raw_text = nullptr;
  const BOOL converted =
      ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &raw_text);
  const std::unique_ptr<wchar_t, LocalFreer> text(raw_text);
  if (!converted || !text) {
    return {};
  }
  return text.get();
}

}  // namespace tockwell
