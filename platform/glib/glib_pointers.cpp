#include "platform/glib/glib_pointers.h"

#include <glib-object.h>

namespace tockwell {

void GObjectDeleter::operator()(void* object) const noexcept {
  g_object_unref(object);
}

void ErrorDeleter::operator()(GError* error) const noexcept {
  g_error_free(error);
}

void VariantDeleter::operator()(GVariant* variant) const noexcept {
  g_variant_unref(variant);
}

}  // namespace tockwell
