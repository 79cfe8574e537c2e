#pragma once

#include <memory>

typedef struct _GError GError;
typedef struct _GVariant GVariant;

namespace tockwell {

// Owners for GLib's C handles, shared by every client of the session bus. The deleters are
// defined out of line so that a header holding one needs no GLib header.
struct GObjectDeleter {
  void operator()(void* object) const noexcept;
};
struct ErrorDeleter {
  void operator()(GError* error) const noexcept;
};
struct VariantDeleter {
  void operator()(GVariant* variant) const noexcept;
};

template <typename T>
using GObjectPointer = std::unique_ptr<T, GObjectDeleter>;
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;
using VariantPointer = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace tockwell
