#pragma once
// The libcups functions that only the tests and benchmarks ask the scheduler
// with (the program reads its answers itself): opened the way the program
// opens libcups, at first use, so that a test can still see that the program
// loads it only with its first receipt.

#include <cups/cups.h>

#include <dlfcn.h>

struct TestCups {
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::cupsGetJobs2) cupsGetJobs2 = nullptr;
    decltype(&::cupsFreeJobs) cupsFreeJobs = nullptr;

    // Null where libcups or one of them is missing.
    static const TestCups* get() {
        static const TestCups* opened = []() -> const TestCups* {
            void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return nullptr;
            static TestCups cups;
            cups.cupsDoRequest =
                reinterpret_cast<decltype(cups.cupsDoRequest)>(dlsym(handle, "cupsDoRequest"));
            cups.cupsGetJobs2 =
                reinterpret_cast<decltype(cups.cupsGetJobs2)>(dlsym(handle, "cupsGetJobs2"));
            cups.cupsFreeJobs =
                reinterpret_cast<decltype(cups.cupsFreeJobs)>(dlsym(handle, "cupsFreeJobs"));
            return cups.cupsDoRequest && cups.cupsGetJobs2 && cups.cupsFreeJobs ? &cups : nullptr;
        }();
        return opened;
    }
};
