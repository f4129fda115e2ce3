#pragma once
// What the kernel's scheduler says of a process, for the benchmarks that
// measure a program from outside.

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>

// What the scheduler says of every thread of a process so far: the CPU time
// in ms, and how many times a thread was put on a CPU.
struct Scheduled {
    double cpuMs = 0;
    long long times = 0;
};
inline Scheduled scheduled(pid_t pid) {
    Scheduled total;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(dir + "/" + e->d_name + "/schedstat");
            double ran = 0, waited = 0;
            long long slices = 0;
            if (in >> ran >> waited >> slices) {
                total.cpuMs += ran / 1e6;
                total.times += slices;
            }
        }
        closedir(d);
    }
    return total;
}
