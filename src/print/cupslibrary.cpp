#include "cupslibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>

namespace {
constexpr const char* soname = "libcups.so.2";

void complain(const char* what) {
    std::fprintf(stderr, "talvirek: yazdırma kitaplığı açılamadı (%s): %s\n", soname,
                 what ? what : "?");
}

std::unique_ptr<const CupsLibrary> open() {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        complain(dlerror());
        return nullptr;
    }
    auto library = std::make_unique<CupsLibrary>();
    bool complete = true;
#define TALVIREK_CUPS_RESOLVE(name)                                                                \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name));               \
    if (!library->name) {                                                                          \
        complain(#name);                                                                           \
        complete = false;                                                                          \
    }
    TALVIREK_CUPS_FUNCTIONS(TALVIREK_CUPS_RESOLVE)
#undef TALVIREK_CUPS_RESOLVE
    // The handle stays open: libcups keeps per-thread state and atexit work of its own.
    if (!complete)
        return nullptr;
    return library;
}
} // namespace

const CupsLibrary* CupsLibrary::get() {
    static const std::unique_ptr<const CupsLibrary> library = open();
    return library.get();
}

bool CupsLibrary::loaded() {
    if (void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(handle);
        return true;
    }
    return false;
}
