/*
 * Loads libcups at run time and fills a CupsLibrary with every function TALVIREK_CUPS_FUNCTIONS
 * lists, each looked up by name. get() does this once, on the first call, and keeps the table, or
 * null, until the process ends. loaded() only checks whether the library is in the process
 * already, without loading it.
 */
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

void complainMissing(const char* function) {
    std::fprintf(stderr, "talvirek: yazdırma kitaplığı açılamadı (%s): %s bulunamadı\n", soname,
                 function);
}

std::unique_ptr<const CupsLibrary> open() {
    // RTLD_NOW resolves every symbol now, so a broken dependency fails here rather than at a later
    // call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        complain(dlerror());
        return nullptr;
    }
    auto library = std::make_unique<CupsLibrary>();
    // The handle stays open whatever comes: libcups keeps per-thread state and
    // exit work of its own, and a library once opened is not taken out again.
#define TALVIREK_CUPS_RESOLVE(name)                                                                \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name));               \
    if (!library->name) {                                                                          \
        complainMissing(#name);                                                                    \
        return nullptr;                                                                            \
    }
    // A single missing function drops the whole table, so get() returns null.
    TALVIREK_CUPS_FUNCTIONS(TALVIREK_CUPS_RESOLVE)
#undef TALVIREK_CUPS_RESOLVE
    return library;
}
} // namespace

const CupsLibrary* CupsLibrary::get() {
    // A local static is initialised once: other first callers wait, and a failed open is never
    // tried again.
    static const std::unique_ptr<const CupsLibrary> library = open();
    return library.get();
}

bool CupsLibrary::loaded() {
    // RTLD_NOLOAD gives a handle only if the library is already loaded; dlclose then drops the
    // reference this call added.
    if (void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(handle);
        return true;
    }
    return false;
}
