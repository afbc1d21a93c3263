// Built as a libsecret-1.so.0 that answers every lookup with the password in
// $PRAVOLIX_TEST_STORED_PASSWORD: first on the loader path of a child
// program, it stands for a credential store that holds the mail password,
// so that the real program sends its warning e-mail. Stores and clears are
// taken and forgotten. Each answer comes, as the real one does, from the
// caller's own main context, after the call has returned.
#include <glib.h>

#include <cstdlib>

extern "C" {

struct _GObject;
struct _GAsyncResult;
struct _GCancellable;
using ReadyCallback = void (*)(_GObject* source, _GAsyncResult* result, gpointer userData);

namespace {

struct Pending {
    ReadyCallback callback;
    gpointer userData;
};

// What the callbacks are given as the result; never looked into.
int resultToken;

gboolean answer(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->callback(nullptr, reinterpret_cast<_GAsyncResult*>(&resultToken), pending->userData);
    return G_SOURCE_REMOVE;
}

void later(ReadyCallback callback, gpointer userData) {
    if (!callback) return;
    GMainContext* context = g_main_context_ref_thread_default();
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, answer, new Pending{callback, userData},
                          [](gpointer data) { delete static_cast<Pending*>(data); });
    g_source_attach(idle, context);
    g_source_unref(idle);
    g_main_context_unref(context);
}

}  // namespace

__attribute__((visibility("default"))) void secret_password_lookup(const void*, _GCancellable*,
                                                                   ReadyCallback callback,
                                                                   gpointer userData, ...) {
    later(callback, userData);
}

__attribute__((visibility("default"))) gchar* secret_password_lookup_finish(_GAsyncResult*,
                                                                          GError**) {
    const char* stored = std::getenv("PRAVOLIX_TEST_STORED_PASSWORD");
    return stored ? g_strdup(stored) : nullptr;
}

__attribute__((visibility("default"))) void secret_password_store(const void*, const gchar*,
                                                                  const gchar*, const gchar*,
                                                                  _GCancellable*,
                                                                  ReadyCallback callback,
                                                                  gpointer userData, ...) {
    later(callback, userData);
}

__attribute__((visibility("default"))) gboolean secret_password_store_finish(_GAsyncResult*,
                                                                           GError**) {
    return TRUE;
}

__attribute__((visibility("default"))) void secret_password_clear(const void*, _GCancellable*,
                                                                  ReadyCallback callback,
                                                                  gpointer userData, ...) {
    later(callback, userData);
}

__attribute__((visibility("default"))) gboolean secret_password_clear_finish(_GAsyncResult*,
                                                                           GError**) {
    return TRUE;
}

__attribute__((visibility("default"))) void secret_password_free(gchar* password) {
    g_free(password);
}

__attribute__((visibility("default"))) GQuark secret_error_get_quark() {
    return g_quark_from_static_string("pravolix-test-secret-error");
}

}  // extern "C"
